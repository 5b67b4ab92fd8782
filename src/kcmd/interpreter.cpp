// One command line: batch control and `if` first, then the line as the
// parser takes it apart.
#include "kcmd/interpreter.h"

#include "kcmd/command_line.h"
#include "kcmd/command_run.h"
#include "kcmd/condition.h"
#include "kcmd/file_matching.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/line_parse.h"
#include "kcmd/messages.h"
#include "platform/wildcard.h"

namespace kivo {
namespace {

bool condition_holds(const Condition& c) {
    switch (c.kind) {
        case Condition::Kind::errorlevel: return kcmd_state().error_level >= c.level;
        case Condition::Kind::equal: return c.left == c.right;
        case Condition::Kind::exist: {
            NameParts parts = split_dir_name(c.left);
            // The device NUL exists in every directory.
            if (equal_folded(parts.file, "nul")) return parts.directory.empty() || is_directory(parts.directory);
            if (has_wildcards(parts.file)) return !matching_names(c.left, true).empty();
            return exists(c.left);
        }
    }
    return false;
}

// The command after the test is the rest of the line, operators and all.
void run_if(std::string_view rest, BatchFrame* batch) {
    auto condition = parse_condition(rest);
    if (!condition) {
        say("Syntax error");
        return;
    }
    if (condition_holds(*condition) == condition->negate) return;
    KcmdState& state = kcmd_state();
    if (state.nesting >= MAX_NESTING) {
        say("Commands nested too deeply");
        return;
    }
    ++state.nesting;
    run_command(condition->command, batch);
    --state.nesting;
}

}  // namespace

void run_command(std::string_view line, BatchFrame* batch) {
    size_t start = 0;
    while (start < line.size() && (is_blank(line[start]) || line[start] == '@')) ++start;
    std::string_view text = line.substr(start);
    if (text.empty() || text[0] == ':') return;

    CommandHead head = split_command_name(text);
    // Batch control leaves the error level as it is.
    if (head.name == "rem") return;
    if (head.name == "if") return run_if(head.rest, batch);
    if (head.name == "goto") {
        if (batch) go_to(*batch, head.rest);
        return;
    }
    if (head.name == "shift") {
        if (batch && !batch->args.empty()) batch->args.erase(batch->args.begin());
        return;
    }
    if (head.name == "call") {
        // A called batch file returns to this line: it runs without a frame
        // it could take the place of.
        return run_command(trim_left(head.rest), nullptr);
    }

    auto list = parse_command_line(text, kcmd_state().flavour);
    if (!list) {
        say("Syntax error");
        kcmd_state().error_level = 1;
        return;
    }
    run_command_list(*list, batch);
}

}  // namespace kivo
