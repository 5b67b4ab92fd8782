#include "make/exec/miser.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/launch.h"
#include "platform/command_runner.h"
#include "platform/exclusive_file.h"
#include "platform/fs.h"
#include "platform/process.h"

// On DOS the miser pages out everything above its stub, frees make's
// memory blocks and takes them back at the same addresses after the
// child. Here memory is never given away, so there are no blocks to walk,
// free or regain (and no "can't realloc memory" or MISER_CANT_FREE); the
// paging file stands in for the paged-out range.

namespace kivo {

namespace {

// The largest piece written or read at once: 0xFFF paragraphs.
constexpr std::size_t PIECE = 0xFFF * 16;

// What is paged out: a stand-in for make's memory range, one paragraph
// of it.
constexpr std::string_view PAGING_IMAGE{"KIVO MAKE paged\x1a", 16};

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool break_seen() { return make_state().interrupt_count != 0; }

// `held` tells whether the file under the name is make's own, to be
// removed after the call.
bool page_out(const std::string& name, bool& held) {
    held = false;
    if (name.empty()) return false;
    // Made anew for every call, exclusively: never by opening whatever
    // has the name.
    if (!create_exclusive_file(name)) return false;
    held = true;
    std::unique_ptr<OpenFile> file = file_system().open(name, OpenMode::read_write);
    if (!file || !file->truncate(0)) return false;
    if (break_seen()) return false;
    for (std::size_t at = 0; at < PAGING_IMAGE.size(); at += PIECE) {
        std::size_t size = std::min(PIECE, PAGING_IMAGE.size() - at);
        if (!file->write(PAGING_IMAGE.data() + at, size)) return false;
    }
    return true;
}

bool page_in(const std::string& name) {
    std::unique_ptr<OpenFile> file = file_system().open(name, OpenMode::read);
    if (!file) return false;
    char piece[512];
    // A short read is not an error: the range ends where the file does.
    for (std::size_t left = PAGING_IMAGE.size(); left > 0;) {
        long got = file->read(piece, std::min(sizeof piece, left));
        if (got < 0) return false;
        if (got == 0) break;
        left -= static_cast<std::size_t>(got);
    }
    return true;
}

void remove_paging_file(const std::string& name, bool held) {
    if (held) file_system().remove_file(name);
}

}  // namespace

int miser_start(const SpawnRequest& request) {
    const bool verbose = make_state().options.debug_trace;
    const std::string name = launch_state().paging_file;

    if (verbose) say("Paging to disk ... ");
    bool held = false;
    bool paged_out = page_out(name, held);
    if (paged_out && verbose) say("done\r\n");

    SpawnResult child;
    if (paged_out) {
        if (!break_seen()) child = command_runner().run(request);
        if (verbose) say("Paging from disk ... ");
        if (!page_in(name)) {
            // There is no way back to make's state: end at once, as the
            // stub does, without make's clean-up.
            say("KIVO MAKE: memory miser: can't read paging file\r\n");
            remove_paging_file(name, held);
            exit_process(1);
        }
        if (verbose) say("done\r\n");
    }
    remove_paging_file(name, held);

    if (break_seen()) return static_cast<int>(StatusWord::interrupted().word());
    if (!paged_out) return MISER_CANT_WRITE;
    if (!child.started) {
        launch_state().last_error = child.error_text();
        return STATUS_NOT_STARTED;
    }
    return static_cast<int>(child.status.word());
}

}  // namespace kivo
