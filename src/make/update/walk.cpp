#include "make/update/walk.h"

#include "make/driver/messages.h"

namespace kivo {

namespace {
int walk_depth = 0;
}

// The walk does not look at times or run commands yet: each target is
// only marked as handled.
FileTime update_target(Target* target, Target*) {
    target->state |= TS_VISITED;
    return target->time;
}

void reset_walk_depth() {
    walk_depth = 0;
    trace_indent() = 0;
}

}  // namespace kivo
