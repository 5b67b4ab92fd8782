#include "gendep/gendep_state.h"

namespace kivo {

GendepState& gendep_state() {
    static GendepState state;
    return state;
}

}  // namespace kivo
