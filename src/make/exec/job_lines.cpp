#include "make/exec/job_lines.h"

#include <optional>
#include <string>
#include <string_view>

#include "make/core/flavour.h"
#include "make/exec/call_bindings.h"
#include "make/exec/launch.h"
#include "make/exec/line_prefixes.h"
#include "make/reader/loops.h"
#include "make/reader/reader_state.h"
#include "shared/expand.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "shared/words.h"

namespace kivo {
namespace {

// Lists run by name inside lists run by name, followed this deep, and
// at most this many lines looked at for one job: calls that branch at
// every level cannot make the look take long.
constexpr int MAX_CALL_DEPTH = 16;
constexpr int MAX_LINES_LOOKED_AT = 10000;

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (equal_ignoring_case(text.substr(i, word.size()), word)) return true;
    return false;
}

bool has_reference(std::string_view text) {
    char mc = shared_settings().macro_char;
    return mc != '\0' && text.find(mc) != std::string_view::npos;
}

// A line as written without the prefixes it begins with.
std::string_view after_prefixes(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && std::string_view("-@=~^* \t").find(text[p]) != std::string_view::npos) ++p;
    return text.substr(p);
}

// The prefixes and the first word of a line as written.
std::string_view leading_part(std::string_view text) {
    std::string_view rest = after_prefixes(text);
    return text.substr(0, text.size() - rest.size() + first_word(rest).size());
}

// The keyword of a run-time directive line, empty for other lines.
std::string_view directive_keyword(std::string_view command) {
    char directive_char = reader_state().directive_char;
    if (directive_char == '\0' || command.empty() || command[0] != directive_char) return {};
    return first_word(skip_white(command.substr(1)));
}

struct ExpansionStopped {};

// Reports of an expansion made only to look at its result: warnings are
// the run's to give when the line runs, and a fatal one ends the look.
class QuietReporter final : public Reporter {
public:
    void warning(const std::string&) override {}
    [[noreturn]] void fatal(const std::string&) override { throw ExpansionStopped{}; }
};

// The line expanded as the runner would expand it now; none when the
// expansion would stop make.
std::optional<std::string> expanded_now(std::string_view text) {
    SharedRun& run = shared_run();
    QuietReporter quiet;
    Reporter* installed = run.reporter;
    run.reporter = &quiet;
    std::optional<std::string> expanded;
    try {
        expanded = expand_command(text);
    } catch (const ExpansionStopped&) {
        expanded.reset();
    }
    run.reporter = installed;
    return expanded;
}

// Whether the line would be run through a batch file of make's.
bool writes_batch_file(const LinePrefixes& prefixes, int job_ignore) {
    std::string_view line = prefixes.command;
    if (line.empty() || !directive_keyword(line).empty()) return false;
    if (line[0] == '(' || has_separating_ampersand(line)) return true;
    std::string_view word = first_word(line);
    bool needs_interpreter =
        line.find('|') != std::string_view::npos || (!equal_ignoring_case(word, "echo") && is_shell_command(word));
    return needs_interpreter && job_ignore + prefixes.ignore == 0;
}

class AloneCheck {
public:
    AloneCheck(bool shared_marker, int job_ignore) : shared_marker_(shared_marker), job_ignore_(job_ignore) {}

    // `in_loop`: the list is run from inside a loop (a loop variable may
    // have any value).
    bool list_runs_alone(const ShellLine* lines, int depth, bool in_loop) {
        if (depth > MAX_CALL_DEPTH) return true;
        bool loop_variables = in_loop;
        for (const ShellLine* line = lines; line && !loop_variables; line = line->next)
            loop_variables = loop_keyword(directive_keyword(after_prefixes(line->text))) == LoopKeyword::foreach;
        for (const ShellLine* line = lines; line; line = line->next) {
            if (++lines_looked_at_ > MAX_LINES_LOOKED_AT) return true;
            if (line_runs_alone(line->text, loop_variables, depth)) return true;
        }
        return false;
    }

private:
    bool line_runs_alone(std::string_view text, bool loop_variables, int depth) {
        // %set or %setenv anywhere in a line as written (cheap and safe).
        if (contains_ignoring_case(text, "%set")) return true;
        std::optional<std::string> expanded;
        if (has_reference(text)) {
            // The value of a loop's variable is known only as the loop runs.
            if (loop_variables && (has_reference(leading_part(text)) || shared_marker_)) return true;
            expanded = expanded_now(text);
            if (!expanded) return true;
            text = *expanded;
        }
        LinePrefixes prefixes = parse_line_prefixes(text);
        if (!OS2_BUILD && (prefixes.overlay_exec || prefixes.miser)) return true;
        std::string_view word = first_word(prefixes.command);
        std::string_view rest = skip_white(std::string_view(prefixes.command).substr(word.size()));
        if (is_percent_command(word, "set") || is_percent_command(word, "setenv")) return true;
        if (is_percent_command(word, "do")) return do_runs_alone(rest, depth, loop_variables);
        if (looks_like_rule(word))
            if (const Target* rule = find_target(word)) {
                RuleCallBindings bindings(*rule, rest);
                return list_runs_alone(rule->commands, depth + 1, loop_variables);
            }
        return !OS2_BUILD && shared_marker_ && writes_batch_file(prefixes, job_ignore_);
    }

    bool do_runs_alone(std::string_view rest, int depth, bool in_loop) {
        std::string_view name = first_word(rest);
        const Target* other = name.empty() ? nullptr : find_target(name);
        if (!other) return false;  // the line does nothing
        DoBindings bindings(skip_white(rest.substr(name.size())));
        return list_runs_alone(other->commands, depth + 1, in_loop);
    }

    bool shared_marker_;
    int job_ignore_;
    int lines_looked_at_ = 0;
};

}  // namespace

bool commands_must_run_alone(const Target& target, bool shared_marker) {
    // Once a `^` line has run, every program replaces make.
    if (overlay_exec()) return true;
    int job_ignore = (effective_attributes(target) & ATTR_IGNORE) ? 1 : 0;
    AloneCheck check(shared_marker, job_ignore);
    return check.list_runs_alone(target.commands, 0, false);
}

}  // namespace kivo
