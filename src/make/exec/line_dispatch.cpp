#include "make/exec/line_dispatch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/exec/batch.h"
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

// `%do`, `%set`, `%setenv`: the percent sign and the name, compared as
// names are.
bool is_percent_command(std::string_view word, std::string_view name) {
    return word.size() == name.size() + 1 && word[0] == '%' && names_equal(word.substr(1), name);
}

bool looks_like_rule(std::string_view word) {
    return word.size() > 1 && word[0] == '.' && word.find('.', 1) != std::string_view::npos &&
           word.find_first_of("\\:/") == std::string_view::npos;
}

// A free-standing `&`: the first one in the line, with white space on
// both sides.
bool has_separating_ampersand(std::string_view line) {
    size_t amp = line.find('&');
    return amp != std::string_view::npos && amp > 0 && amp + 1 < line.size() && is_white(line[amp - 1]) &&
           is_white(line[amp + 1]);
}

std::optional<std::string> value_of(Macro* m) { return m ? m->value : std::nullopt; }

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
    DynamicMacros& d = builtin_state().dynamic;
    std::optional<std::string> saved_implicit = value_of(d.implicit), saved_target = value_of(d.target);
    std::string_view rule_name = rule->name;
    size_t second_dot = rule_name.find('.', 1);
    std::string_view from = rule_name.substr(0, second_dot), to = rule_name.substr(second_dot);
    std::string_view next = first_word(rest);
    std::string_view after = first_word(skip_white(rest.substr(next.size())));
    if (d.implicit) {
        if (!next.empty())
            d.implicit->value = std::string(next);
        else if (saved_implicit)
            d.implicit->value = replace_suffix(*saved_implicit, from);
    }
    if (d.target) {
        if (!after.empty())
            d.target->value = std::string(after);
        else if (saved_target)
            d.target->value = replace_suffix(*saved_target, to);
    }
    StatusWord status = run_lines(target, rule->commands);
    if (d.implicit) d.implicit->value = saved_implicit;
    if (d.target) d.target->value = saved_target;
    return status;
}

// `%do target name=value, ...`: the target's commands with the macros set
// for them, put back afterwards in reverse order.
StatusWord run_do(Target* target, std::string_view rest, bool& handled) {
    std::string_view name = first_word(rest);
    Target* other = name.empty() ? nullptr : find_target(name);
    handled = other != nullptr;
    if (!other) return {};
    std::string items_text(skip_white(rest.substr(name.size())));
    std::vector<std::string> items(1);
    for (size_t i = 0; i < items_text.size(); ++i) {
        if (items_text[i] == '\\' && i + 1 < items_text.size() && items_text[i + 1] == ',') {
            items.back() += ',';
            ++i;
        } else if (items_text[i] == ',') {
            items.emplace_back();
        } else {
            items.back() += items_text[i];
        }
    }
    struct Saved {
        Macro* macro;
        std::optional<std::string> value;
        bool created;
    };
    std::vector<Saved> saved;
    unsigned count = 0;
    for (const std::string& item : items) {
        if (count++ >= MAX_DO_ITEMS) break;
        std::string_view text = skip_white(item);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view macro_name = macro_name_part(text.substr(0, equals));
        std::string value(skip_white(text.substr(equals + 1)));
        if (Macro* m = macro_lookup(macro_name, true)) {
            saved.push_back({m, m->value, false});
            m->value = value;
        } else {
            saved.push_back({macro_define(macro_name, value, MF_NONE, PREC_MAKEFILE), std::nullopt, true});
        }
    }
    StatusWord status = run_lines(target, other->commands);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) it->macro->value = it->value;
    return status;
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
