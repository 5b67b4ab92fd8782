/*
 * Gives access to the current run's reader state, which must exist.
 */
#include "make/reader/reader_state.h"

#include "make/core/make_run.h"

namespace kivo {

ReaderState& reader_state() { return *make_run().reader; }

}  // namespace kivo
