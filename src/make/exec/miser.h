#pragma once
// The memory miser: a child started with make paged out to disk. Here
// make keeps its memory; the protocol is kept all the same (the paging
// file is written before the child runs and read back and removed
// after), so its messages, its failures and its break handling are those
// of the DOS build. The OS/2 build has no miser.
#include <string>

#include "platform/spawn.h"

namespace kivo {

// The miser's own results, besides those of an ordinary start.
inline constexpr int MISER_CANT_WRITE = -16;  // the paging file was not written
inline constexpr int MISER_CANT_FREE = -17;   // make's memory was not released

// Starts the request under the miser with a new paging file (its name
// kept in launch_state().paging_file for the reports), and waits. Returns the status word of the child, the
// interrupt word 0x100 when a break came before the child was started,
// STATUS_NOT_STARTED with launch_state().last_error set, or
// MISER_CANT_WRITE. A paging file that cannot be read back ends make at
// once.
int miser_start(const SpawnRequest& request);

}  // namespace kivo
