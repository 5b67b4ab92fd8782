#include "gendep/gendep_state.h"

namespace kivo::gendep {

GendepState& gendep_state() {
    static GendepState state;
    return state;
}

}  // namespace kivo::gendep
