#include "make/exec/miser.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/launch.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/tempfile.h"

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
    console().write_output(text);
    console().flush_output();
}

bool break_seen() { return make_state().interrupt_count != 0; }

struct PagedOut {
    std::optional<TempFile> file;  // the paging file, once made
    bool written = false;
};

// A paging file of its own for every start, created exclusively and
// written and read back through its descriptor only.
PagedOut page_out() {
    PagedOut paged;
    TempFileResult made = temp_file(TempKind::paging);
    if (!made.file) {
        launch_state().paging_file = temp_pattern(TempKind::paging);
        return paged;
    }
    launch_state().paging_file = made.file->name();
    paged.file = std::move(made.file);
    if (break_seen()) return paged;
    for (std::size_t at = 0; at < PAGING_IMAGE.size(); at += PIECE) {
        std::size_t size = std::min(PIECE, PAGING_IMAGE.size() - at);
        if (!paged.file->write(PAGING_IMAGE.substr(at, size))) return paged;
    }
    paged.written = true;
    return paged;
}

bool page_in(const TempFile& paging) {
    // A short read is not an error: the range ends where the file does.
    return paging.read_all().has_value();
}

void remove_paging_file(std::optional<TempFile>& paging) {
    if (!paging) return;
    std::string name = paging->name();
    paging.reset();
    file_system().remove_file(name);
}

}  // namespace

int miser_start(const SpawnRequest& request) {
    const bool verbose = make_state().options.debug_trace;

    if (verbose) say("Paging to disk ... ");
    PagedOut paged = page_out();
    std::optional<TempFile>& paging = paged.file;
    bool paged_out = paged.written;
    if (paged_out && verbose) say("done\r\n");

    SpawnResult child;
    if (paged_out) {
        if (!break_seen()) child = command_runner().run(request);
        if (verbose) say("Paging from disk ... ");
        if (!page_in(*paging)) {
            // There is no way back to make's state: end at once, as the
            // stub does, without make's clean-up.
            say("KIVO MAKE: memory miser: can't read paging file\r\n");
            remove_paging_file(paging);
            exit_process(1);
        }
        if (verbose) say("done\r\n");
    }
    remove_paging_file(paging);

    if (break_seen()) return static_cast<int>(StatusWord::interrupted().word());
    if (!paged_out) return MISER_CANT_WRITE;
    if (!child.started) {
        launch_state().last_error = child.error_text();
        return STATUS_NOT_STARTED;
    }
    return static_cast<int>(child.status.word());
}

}  // namespace kivo
