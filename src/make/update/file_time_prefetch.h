#pragma once
// File times looked up before the walk, all at once on a few threads: a
// walk that remakes nothing then pays one round of lookups divided by the
// threads. The answers hold only until a file may have changed: the first
// command really run (the runner releases them), or any change make itself
// makes through the file system. From then on every time is looked up when
// it is asked for, as without the prefetch (platform/held_statuses.h).

namespace kivo {

// Looks up every name the walk will ask about first: each record's name,
// or, for a name without directory once search lists are in use, its
// candidate in the current directory. Names that -D's snapshots answer
// and library members are left to the walk. KIVO_STAT_THREADS in the
// environment sets the threads (0 turns the prefetch off); by default the
// cores, at most 8.
void prefetch_file_times();

// The threads prefetch_file_times uses: 0 when it is off.
unsigned file_time_prefetch_threads();

}  // namespace kivo
