#include "make/reader/reader_state.h"

namespace kivo {

ReaderState& reader_state() {
    static ReaderState state;
    return state;
}

}  // namespace kivo
