/*
 * Runs parsed commands, with the shared error level as the link between them. A list decides from
 * that level whether its next item runs, and a lone stage is sorted by kind and sent to the
 * matching runner. Redirections are held by a local object for as long as the command runs. A
 * batch file started from another one is the exception: it runs after the current line, so its
 * handles move into the batch frame.
 */
#include "kcmd/command_run.h"

#include <memory>

#include "kcmd/internal_commands.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/line_parse.h"
#include "kcmd/program_start.h"
#include "kcmd/redirections.h"
#include "platform/command_tail.h"

namespace kivo {
namespace {

bool is_control_word(std::string_view name) {
    return name == "rem" || name == "if" || name == "goto" || name == "shift" || name == "call";
}

void run_internal(std::string_view text, const std::vector<StageRedirection>& redirections) {
    CommandHead head = split_command_name(text);
    HandleRedirection handles;
    if (apply_redirections(redirections, handles)) run_internal_command(head.name, head.rest);
    kcmd_state().error_level = 0;
}

void run_program(std::string_view text, const std::vector<StageRedirection>& redirections, BatchFrame* batch) {
    std::vector<std::string> words = split_command_tail(text);
    // words[0] relies on the text not being blank; run_stage has already sorted out that case.
    ProgramSearch search = find_command_program(words[0]);
    // A name written without its extension can turn out to be a batch file only after the search.
    // This must come before the redirections are applied, because run_batch_command applies them
    // itself and the files would otherwise be opened twice.
    if (search.found.kind == ProgramKind::batch) return run_batch_command(text, redirections, batch);
    HandleRedirection handles;
    if (!apply_redirections(redirections, handles)) {
        kcmd_state().error_level = 1;
        return;
    }
    // Comes after the redirections, so the files they name are opened even when no program is
    // found.
    if (search.found.kind == ProgramKind::none) return report_not_started(words[0], search.error);
    start_program(search.found.path, words);
}

}  // namespace

void run_stage(const Stage& stage, BatchFrame* batch) {
    // A group has exactly one list, and its redirections cover the whole of it. If they fail,
    // nothing in the group runs.
    if (!stage.group.empty()) {
        HandleRedirection handles;
        if (apply_redirections(stage.redirections, handles))
            run_command_list(stage.group.front(), batch);
        else
            kcmd_state().error_level = 1;
        return;
    }
    std::string_view text = command_text(stage);
    switch (command_kind(text)) {
        case CommandKind::none: {
            // Only redirections: the files are opened (and made) all the same.
            HandleRedirection handles;
            apply_redirections(stage.redirections, handles);
            return;
        }
        case CommandKind::control: {
            HandleRedirection handles;
            if (apply_redirections(stage.redirections, handles)) run_command(text, batch);
            return;
        }
        case CommandKind::batch: return run_batch_command(text, stage.redirections, batch);
        case CommandKind::internal: return run_internal(text, stage.redirections);
        case CommandKind::program: return run_program(text, stage.redirections, batch);
    }
}

// The result is a view into the stage, which must outlive it.
std::string_view command_text(const Stage& stage) {
    std::string_view text = stage.text;
    while (!text.empty() && (is_blank(text[0]) || text[0] == '@')) text.remove_prefix(1);
    return text;
}

// The order decides: control words come first, a name written as a batch file goes ahead of an
// internal command, and whatever is left is taken as a program, which may still prove to be a
// batch file.
CommandKind command_kind(std::string_view text) {
    if (trim(text).empty()) return CommandKind::none;
    CommandHead head = split_command_name(text);
    if (is_control_word(head.name)) return CommandKind::control;
    if (is_batch_name(first_word(text))) return CommandKind::batch;
    if (is_internal_command(head.name)) return CommandKind::internal;
    return CommandKind::program;
}

void run_batch_command(std::string_view text, const std::vector<StageRedirection>& redirections, BatchFrame* batch) {
    auto words = split_words(text, true);
    // Inside a batch file the new one is only noted in chain; the line loop loads it once the
    // current line has returned, and it replaces the caller. Without a frame it runs at once.
    if (batch) {
        if (!redirections.empty()) {
            // Must outlive this call, since the chained file has not started yet. The frame keeps
            // it until the frame itself goes, so it also covers files chained later.
            auto handles = std::make_unique<HandleRedirection>();
            // Leaves chain unset, so the current batch file carries on.
            if (!apply_redirections(redirections, *handles)) return;
            batch->redirections.push_back(std::move(handles));
        }
        batch->chain = std::move(words);
        return;
    }
    HandleRedirection handles;
    if (apply_redirections(redirections, handles)) run_batch_file(std::move(words));
}

void run_command_list(const CommandList& list, BatchFrame* batch) {
    KcmdState& state = kcmd_state();
    // Remembered so that a goto made by one item shows up as a changed index before the next item
    // runs.
    const size_t next_line = batch ? batch->next : 0;
    for (const ListItem& item : list.items) {
        // A skipped item leaves the error level alone, so in `a && b || c` a failing a skips b and
        // still leads to c.
        if (item.joint == Joint::on_success && state.error_level != 0) continue;
        if (item.joint == Joint::on_failure && state.error_level == 0) continue;
        // A goto, a batch file that took this one's place, or the batch
        // file's end ends the line.
        if (batch && (batch->ended || batch->chain || batch->next != next_line)) return;
        // A single stage gets the batch frame and can therefore chain another file; a longer
        // pipeline is run without it.
        if (item.pipeline.stages.size() == 1)
            run_stage(item.pipeline.stages.front(), batch);
        else
            run_piped(item.pipeline);
    }
}

}  // namespace kivo
