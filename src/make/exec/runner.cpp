#include "make/exec/runner.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/flavour.h"
#include "make/core/make_exit.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/batch.h"
#include "make/exec/command_sink.h"
#include "make/exec/launch.h"
#include "make/exec/miser.h"
#include "make/exec/redirect.h"
#include "make/exec/set_commands.h"
#include "make/reader/directives.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

CommandSink*& command_sink() {
    static CommandSink* sink = nullptr;
    return sink;
}

RunnerState& runner_state() {
    static RunnerState state;
    return state;
}

int run_time_if_level() { return static_cast<int>(directive_state().if_level); }

namespace {

struct LineCounters {
    int silent = 0;
    int ignore = 0;
    bool miser = false;
    bool make_line = false;
};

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

const char* status_message(int status) {
    switch ((status >> 8) & 0xFF) {
        case 0: return "*** Error code %d";
        case 1: return "*** Interrupted";
        case 2: return "Device error";
        case 3: return "Resident program installed";
        default: return "Unknown status?";
    }
}

// The external route of one line (the line already echoed and counted).
int run_external(std::string& line, const LineCounters& counters, bool& was_echo) {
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
int run_rule_call(Target* target, Target* rule, std::string_view rest) {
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
    int status = run_lines(target, rule->commands);
    if (d.implicit) d.implicit->value = saved_implicit;
    if (d.target) d.target->value = saved_target;
    return status;
}

// `%do target name=value, ...`: the target's commands with the macros set
// for them, put back afterwards in reverse order.
int run_do(Target* target, std::string_view rest, bool& handled) {
    std::string_view name = first_word(rest);
    Target* other = name.empty() ? nullptr : find_target(name);
    handled = other != nullptr;
    if (!other) return 0;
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
            saved.push_back({macro_define(macro_name, value, 0, PREC_MAKEFILE), std::nullopt, true});
        }
    }
    int status = run_lines(target, other->commands);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) it->macro->value = it->value;
    return status;
}

}  // namespace

std::string replace_suffix(std::string_view name, std::string_view suffix) {
    size_t cut = name.find_last_of("\\:/");
    std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
    size_t dot = file.rfind('.');
    std::string result(dot == std::string_view::npos ? file : file.substr(0, dot));
    result += suffix;
    if (Target* known = find_target(result)) return known->file_name();
    return result;
}

int run_lines(Target* target, ShellLine* first) {
    MakeState& state = make_state();
    MakeOptions& options = state.options;
    RunnerState& runner = runner_state();
    std::uint16_t e = effective_attributes(*target);
    const int silent0 = (e & ATTR_SILENT) ? 1 : 0;
    const int ignore0 = (e & ATTR_IGNORE) ? 1 : 0;
    SourceLocation saved_location = current_location();
    int status = 0;
    // Cut short under -k, the list closes the run-time levels it opened.
    const RunTimeLevels opened = run_time_levels();

    // The directive processor sees the line being handled and may move the
    // position (a loop's end goes back to its head); the next line is the
    // one after the position.
    for (const ShellLine* position = first; position; position = position->next) {
        const ShellLine* line = position;
        current_location() = {line->file, line->line};
        LineCounters counters;
        counters.miser = !OS2_BUILD && (e & ATTR_MISER);
        counters.silent = silent0;
        counters.ignore = ignore0;

        macro_table().make_reference_seen = false;
        std::string expanded = expand_command(line->text);
        counters.make_line = (e & ATTR_MAKE) || macro_table().make_reference_seen;

        size_t p = 0;
        for (; p < expanded.size(); ++p) {
            char c = expanded[p];
            if (c == '-')
                ++counters.ignore;
            else if (c == '@')
                ++counters.silent;
            else if (c == '=')
                runner.reread = true;
            else if (c == '^')
                launch_state().overlay_exec = !OS2_BUILD;
            else if (c == '*')
                counters.miser = !OS2_BUILD;
            else if (c != '~' && c != ' ' && c != '\t')
                break;
        }
        std::string text(skip_white(std::string_view(expanded).substr(p)));
        if (text.empty()) continue;

        bool reached_status = false;
        bool interrupt_handler_set = false;
        InterruptHandler previous = nullptr;
        const DirectiveResult answer = directive(text, &position);
        if (answer == DirectiveResult::handled) continue;
        if (answer == DirectiveResult::failed) {
            status = 1;
        } else {
            std::string_view word = first_word(text);
            std::string_view rest = std::string_view(text).substr(word.size());
            Target* rule = looks_like_rule(word) ? find_target(word) : nullptr;
            bool handled = false;
            if (rule) {
                status = run_rule_call(target, rule, skip_white(rest));
                reached_status = true;
            } else if (is_percent_command(word, "do")) {
                status = run_do(target, skip_white(rest), handled);
                if (!handled) continue;
                reached_status = true;
            }
            if (!reached_status && command_sink()) {
                command_sink()->command(*target, text);
                continue;
            }
            if (!reached_status) {
                bool show = counters.silent < silent0 + 2 &&
                            ((options.no_execute && !counters.make_line) || counters.silent == 0);
                if (show) {
                    print_output("%s\n", text.c_str());
                    console().flush_output();
                }
                if (options.no_execute && !counters.make_line) continue;
                runner.executed = true;
                if (is_percent_command(word, "set")) {
                    set_line(rest);
                    continue;
                }
                if (is_percent_command(word, "setenv")) {
                    setenv_line(rest);
                    continue;
                }
                console().flush_output();
                state.interrupt_count = 0;
                previous = set_interrupt_handler(count_interrupt);
                interrupt_handler_set = true;
                bool was_echo = false;
                status = run_external(text, counters, was_echo);
                if (!OS2_BUILD) {
                    if (!was_echo) back_to_start_directory();
                    undo_redirections();
                }
            }
        }
        if (!reached_status) {
            if (counters.ignore > 0 && builtin_state().dynamic.status)
                builtin_state().dynamic.status->value = std::to_string(status);
            if (state.interrupt_count) status = 0x100;
            if (options.query_only && status > 0) make_exit(status);
        }

        if (status == MISER_CANT_WRITE) make_fatal("memory miser: can't write %s", launch_state().paging_file.c_str());
        if (status == MISER_CANT_FREE) make_fatal("memory miser: can't free memory");
        if (status < 0) {
            make_warning("can't exec `%s'", text.c_str());
            print_error("%s: %s\n", MAKE_NAME, launch_state().last_error.c_str());
            make_exit(1);
        }
        if (status > 0) {
            if (((status >> 8) & 0xFF) == 1) {
                options.keep_going = false;
                counters.ignore = 0;
            }
            if (!(counters.silent > 0 && counters.ignore >= ignore0 + 2)) {
                console().flush_output();
                print_error("\n%s: ", MAKE_NAME);
                print_error(status_message(status), status & 0xFF);
                console().write_error(counters.ignore > 0  ? " (ignored)\n"
                                      : options.keep_going ? " (keep going)\n"
                                                           : "\n");
                console().flush_error();
            }
            if (counters.ignore > 0) status = 0;
        }
        if (status != 0 && !(e & ATTR_PRECIOUS)) {
            const std::string& file = target->file_name();
            if (compare_file_times(walk_file_time(file), target->time) > 0) {
                make_warning("Removing %s", file.c_str());
                file_system().remove_file(file);
            }
        }
        if (interrupt_handler_set) {
            if (previous)
                set_interrupt_handler(previous);
            else
                default_interrupts();
        }
        if (status != 0) {
            if (options.keep_going) {
                target->state |= TS_FAILED;
                close_run_time_levels(opened);
                break;
            }
            make_exit(status);
        }
    }
    current_location() = saved_location;
    return status;
}

}  // namespace kivo
