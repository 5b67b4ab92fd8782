#include "make/exec/line_dispatch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/exec/batch.h"
#include "make/exec/call_bindings.h"
#include "make/exec/command_sink.h"
#include "make/exec/launch.h"
#include "make/exec/line_status.h"
#include "make/exec/redirect.h"
#include "make/exec/runner.h"
#include "make/exec/set_commands.h"
#include "make/reader/directives.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/held_statuses.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

namespace {

void back_to_start_directory() {
    Macro* cwd = builtin_state().dynamic.cwd;
    if (cwd && cwd->value) file_system().change_directory(*cwd->value);
}

// The built-in echo: the text after "echo" and one more character, to
// handle 1 (which obeys the redirections of the line).
void builtin_echo(std::string_view line) {
    std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view();
    bool newline = !(text.size() > 2 && text.substr(0, 2) == "-n");
    std::string out(newline ? text : text.substr(3));
    if (newline) out += '\n';
    console().flush_output();
    console().write_output(out.c_str());
    console().flush_output();
}

// The external route of one line (the line already echoed and counted).
int run_external(std::string& line, const CommandLine& counters, bool& was_echo) {
    // OS/2: the interpreter takes every line as it stands.
    if (OS2_BUILD) return run_direct(line, false);
    bool amp = has_separating_ampersand(line);
    if (!line.empty() && line[0] == '(') {
        std::string inner = line.substr(1);
        size_t close = inner.rfind(')');
        if (close != std::string::npos) inner.resize(close);
        return run_batch(inner, amp ? '&' : ';', counters.miser);
    }
    if (amp) {
        redirect(line);
        return run_batch(line, '&', counters.miser);
    }
    std::string_view word = first_word(line);
    bool echo = equal_ignoring_case(word, "echo");
    bool needs_interpreter = line.find('|') != std::string::npos || (!echo && is_shell_command(word));
    if (!needs_interpreter) redirect(line);
    if (needs_interpreter) {
        if (counters.ignore > 0) return spawn_interpreter(line, counters.miser);
        return run_batch(line, 0, counters.miser);
    }
    if (echo) {
        was_echo = true;
        builtin_echo(line);
        return 0;
    }
    return run_direct(line, counters.miser);
}

// A line naming an inference rule runs the rule's commands with $< and $@
// derived from the current ones (or given after the rule's name).
StatusWord run_rule_call(Target* target, Target* rule, std::string_view rest) {
    RuleCallBindings bindings(*rule, rest);
    return run_lines(target, rule->commands);
}

// `%do target name=value, ...`: the target's commands with the macros set
// for them, put back afterwards in reverse order.
StatusWord run_do(Target* target, std::string_view rest, bool& handled) {
    std::string_view name = first_word(rest);
    Target* other = name.empty() ? nullptr : find_target(name);
    handled = other != nullptr;
    if (!other) return {};
    DoBindings bindings(skip_white(rest.substr(name.size())));
    return run_lines(target, other->commands);
}

// A line that is shown, and with -n not run, before it is handled as a
// command: %set, %setenv, the built-in echo or a program.
Dispatched run_command(CommandJob& job, CommandLine& line, std::string_view word, std::string_view rest) {
    const MakeOptions& options = make_state().options;
    bool show = line.silent < job.silent + 2 && ((options.no_execute && !line.make_line) || line.silent == 0);
    if (show) {
        print_output("%s\n", line.text.c_str());
        console().flush_output();
    }
    if (options.no_execute && !line.make_line) return {};
    job.result->executed = true;
    // The command may change any file: times are asked for anew.
    release_held_statuses();
    if (is_percent_command(word, "set")) {
        set_line(rest);
        return {};
    }
    if (is_percent_command(word, "setenv")) {
        setenv_line(rest);
        return {};
    }
    console().flush_output();
    line.counting.emplace();
    bool was_echo = false;
    LineStatus status = LineStatus::from_launch(run_external(line.text, line, was_echo));
    if (!OS2_BUILD) {
        if (!was_echo) back_to_start_directory();
        undo_redirections();
    }
    return {Handled::as_command, status};
}

}  // namespace

Dispatched dispatch_line(CommandJob& job, CommandLine& line, const ShellLine** position) {
    const DirectiveResult answer = directive(line.text, position);
    if (answer == DirectiveResult::handled) return {};
    if (answer == DirectiveResult::failed) return {Handled::as_command, LineStatus::of(StatusWord::exited(1))};
    std::string_view word = first_word(line.text);
    std::string_view rest = std::string_view(line.text).substr(word.size());
    if (Target* rule = looks_like_rule(word) ? find_target(word) : nullptr)
        return {Handled::by_list, LineStatus::of(run_rule_call(job.target, rule, skip_white(rest)))};
    if (is_percent_command(word, "do")) {
        bool handled = false;
        StatusWord status = run_do(job.target, skip_white(rest), handled);
        if (!handled) return {};
        return {Handled::by_list, LineStatus::of(status)};
    }
    if (CommandSink* sink = command_sink()) {
        sink->command(*job.target, line.text);
        return {};
    }
    return run_command(job, line, word, rest);
}

}  // namespace kivo
