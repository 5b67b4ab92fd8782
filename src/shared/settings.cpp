/*
 * Gives access to the current run's settings, aborting without one.
 */
#include "shared/settings.h"

#include "shared/shared_run.h"

namespace kivo {

SharedSettings& shared_settings() { return shared_run().settings; }

}  // namespace kivo
