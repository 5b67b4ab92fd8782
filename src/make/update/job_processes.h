#pragma once
// The job runner of a real run: each job is a job process (a copy of
// make running one target's commands), its output collected and written
// as one block when it ends.
#include <memory>

#include "make/update/scheduler.h"

namespace kivo {

std::unique_ptr<JobRunner> make_process_job_runner();

}  // namespace kivo
