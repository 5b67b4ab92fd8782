// One command line: batch control, `if`, pipes, internal commands, batch
// files and everything else through /bin/sh.
#include "kcmd/interpreter.h"

#include "kcmd/condition.h"
#include "kcmd/file_matching.h"
#include "kcmd/internal_commands.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/line_parse.h"
#include "kcmd/messages.h"
#include "kcmd/redirections.h"
#include "kcmd/variables.h"
#include "platform/fs.h"
#include "platform/shell_ops.h"
#include "platform/tempfile.h"
#include "platform/wildcard.h"

namespace kivo {
namespace {

bool apply_redirections(const std::vector<Redirection>& redirections, HandleRedirection& handles) {
    for (const auto& r : redirections) {
        std::string target = redirection_target(r.name);
        if (r.input ? handles.input_from(target) : handles.output_to(target, r.append)) continue;
        say(r.input ? "File not found - " + r.name : "File creation error - " + r.name);
        return false;
    }
    return true;
}

void remove_pipe_files() {
    for (const auto& name : kcmd_state().pipe_files) file_system().remove_file(name);
    kcmd_state().pipe_files.clear();
}

void run_external(std::string_view line) {
    KcmdState& state = kcmd_state();
    ChildEnd end = run_shell_line(line);
    if (!end.started) {
        say("Cannot start /bin/sh: " + last_error_text());
        state.error_level = 1;
    } else if (end.signalled) {
        // An interrupted child ends the whole run, as Ctrl-C ends a batch.
        if (is_interrupt_signal(end.code)) {
            remove_pipe_files();
            end_by_signal(end.code);
        }
        state.error_level = 128 + end.code;
    } else {
        state.error_level = end.code;
    }
}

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

void run_internal(std::string_view name, std::string_view rest) {
    std::string text(rest);
    auto redirections = take_redirections(text);
    if (!redirections) {
        say("Syntax error");
    } else {
        HandleRedirection handles;
        if (apply_redirections(*redirections, handles)) run_internal_command(name, text);
    }
    kcmd_state().error_level = 0;
}

// A line whose first word is a batch file. From a batch file (without
// `call`) the new batch file replaces the running one, as on DOS.
void run_batch_line(std::string_view line, BatchFrame* batch) {
    std::string text(line);
    auto redirections = take_redirections(text);
    if (!redirections) {
        say("Syntax error");
        return;
    }
    auto words = split_words(text, true);
    if (batch) {
        if (!redirections->empty()) {
            auto handles = std::make_unique<HandleRedirection>();
            if (!apply_redirections(*redirections, *handles)) return;
            batch->redirections.push_back(std::move(handles));
        }
        batch->chain = std::move(words);
        return;
    }
    HandleRedirection handles;
    if (apply_redirections(*redirections, handles)) run_batch_file(std::move(words));
}

std::string pipe_directory() {
    for (const char* name : {"TEMP", "TMP"}) {
        auto value = find_variable(name);
        if (value && !value->empty() && is_directory(*value)) return *value;
    }
    return "/tmp";
}

// Pipes between commands the interpreter runs itself, the DOS way: each
// segment's output goes to a temporary file that the next one reads.
void run_pipeline(const std::vector<std::string>& segments) {
    for (const auto& segment : segments)
        if (trim(segment).empty()) {
            say("Syntax error");
            return;
        }
    KcmdState& state = kcmd_state();
    std::string directory = pipe_directory();
    std::string previous;
    for (size_t i = 0; i < segments.size(); ++i) {
        std::string output;
        {
            HandleRedirection handles;
            bool ready = previous.empty() || handles.input_from(previous);
            if (ready && i + 1 < segments.size()) {
                TempFileResult made = create_temp_file(in_directory(directory, "kp"), ".tmp");
                ready = made.file.has_value();
                if (made.file) {
                    output = made.file->name();
                    made.file.reset();
                    state.pipe_files.push_back(output);
                    ready = handles.output_to(output, false);
                }
            }
            if (!ready) {
                say("Intermediate file error during pipe");
                remove_pipe_files();
                return;
            }
            run_command(trim(segments[i]), nullptr);
        }
        if (!previous.empty()) {
            file_system().remove_file(previous);
            std::erase(state.pipe_files, previous);
        }
        previous = output;
    }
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
        std::string_view called = trim_left(head.rest);
        if (is_batch_name(first_word(called)))
            run_batch_line(called, nullptr);
        else
            run_command(called, batch);
        return;
    }

    bool batch_name = is_batch_name(first_word(text));
    bool ours = batch_name || is_internal_command(head.name);
    auto segments = split_pipeline(text);
    if (segments.size() > 1) {
        if (ours)
            run_pipeline(segments);
        else
            run_external(text);
        return;
    }
    if (batch_name) return run_batch_line(text, batch);
    if (ours) return run_internal(head.name, head.rest);
    run_external(text);
}

}  // namespace kivo
