/*
 * Reaches the settings through the current run, which must exist.
 */
#include "gendep/gendep_state.h"

#include "gendep/gendep_run.h"

namespace kivo::gendep {

GendepState& gendep_state() { return gendep_run().state; }

}  // namespace kivo::gendep
