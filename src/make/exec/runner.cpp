#include "make/exec/runner.h"

#include <string>

#include "make/core/builtin_state.h"
#include "make/core/flavour.h"
#include "make/core/make_exit.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/command_job.h"
#include "make/exec/command_sink.h"
#include "make/exec/launch.h"
#include "make/exec/line_dispatch.h"
#include "make/exec/line_prefixes.h"
#include "make/exec/line_status.h"
#include "make/exec/plain_command.h"
#include "make/exec/response.h"
#include "make/reader/directives.h"
#include "make/reader/reader_state.h"
#include "platform/command_tail.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/program_search.h"
#include "platform/signals.h"
#include "platform/spawn.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

CommandSink*& command_sink() { return make_run().command_sink; }

RunnerState& runner_state() { return *make_run().runner; }

int run_time_if_level() { return static_cast<int>(directive_state().if_level); }

namespace {

// The line expanded and its prefixes taken off, with the job's counts
// added to its own.
CommandLine prepare_line(CommandJob& job, const ShellLine& shell_line) {
    macro_table().make_reference_seen = false;
    LinePrefixes prefixes = parse_line_prefixes(expand_command(shell_line.text));
    bool make_line = (job.attributes & ATTR_MAKE) || macro_table().make_reference_seen;
    if (prefixes.reread) job.result->reread = true;
    if (prefixes.overlay_exec) launch_state().overlay_exec = !OS2_BUILD;
    return CommandLine{
        .text = std::move(prefixes.command),
        .silent = job.silent + prefixes.silent,
        .ignore = job.ignore + prefixes.ignore,
        .miser = !OS2_BUILD && ((job.attributes & ATTR_MISER) || prefixes.miser),
        .make_line = make_line,
        .counting = {},
    };
}

// What a command leaves besides its status: $(status) when it is
// ignored, the interrupt when one came, the end of a -q run.
LineStatus note_command_status(const CommandLine& line, LineStatus status) {
    const MakeState& state = make_state();
    if (line.ignore > 0 && builtin_state().dynamic.status)
        builtin_state().dynamic.status->value = std::to_string(status.code());
    if (state.interrupt_count) status = LineStatus::of(StatusWord::interrupted());
    if (state.options.query_only && status.code() > 0) make_exit(status.code());
    return status;
}

// A start that never happened ends make.
void stop_unless_started(const CommandLine& line, LineStatus status) {
    if (status.miser_cant_write()) make_fatal("memory miser: can't write %s", launch_state().paging_file.c_str());
    if (status.miser_cant_free()) make_fatal("memory miser: can't free memory");
    if (!status.started()) {
        make_warning("can't exec `%s'", line.text.c_str());
        print_error("%s: %s\n", MAKE_NAME, launch_state().last_error.c_str());
        make_exit(1);
    }
}

// Reports a failed status unless the line is silenced twice over; the
// status that counts afterwards (none when ignored). The interrupt
// is never ignored and ends -k.
StatusWord report_status(const CommandJob& job, CommandLine& line, StatusWord status) {
    if (status.succeeded()) return status;
    MakeOptions& options = make_state().options;
    if (status.was_interrupted()) {
        options.keep_going = false;
        line.ignore = 0;
    }
    if (!(line.silent > 0 && line.ignore >= job.ignore + 2)) {
        console().flush_output();
        console().write_error(failure_report(status, line.ignore > 0, options.keep_going));
        console().flush_error();
    }
    return line.ignore > 0 ? StatusWord() : status;
}

// A target left newer than it was by a failed command is removed, unless
// it is precious.
void remove_damaged_target(const CommandJob& job) {
    if (job.attributes & ATTR_PRECIOUS) return;
    NameText file = job.target->file_name();
    if (compare_file_times(walk_file_time(file), job.target->time) > 0) {
        make_warning("Removing %s", file.c_str());
        file_system().remove_file(file);
    }
}

// After a failure: under -k the target has failed and the list ends here
// (closing the run-time levels it opened); otherwise make ends.
void give_up(const CommandJob& job, StatusWord status) {
    if (!make_state().options.keep_going) make_exit(static_cast<int>(status.word()));
    job.target->state |= TS_FAILED;
    close_run_time_levels(job.opened);
}

// The stages after the dispatch of a line; false when the list ends.
bool settle_line(CommandJob& job, CommandLine& line, Dispatched dispatched) {
    LineStatus status = dispatched.status;
    if (dispatched.how == Handled::as_command) status = note_command_status(line, status);
    stop_unless_started(line, status);
    StatusWord word = report_status(job, line, status.word());
    if (!word.succeeded()) remove_damaged_target(job);
    line.counting.reset();
    job.last = word;
    if (word.succeeded()) return true;
    give_up(job, word);
    return false;
}

}  // namespace

std::string replace_suffix(std::string_view name, std::string_view suffix) {
    size_t cut = name.find_last_of("\\:/");
    std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
    size_t dot = file.rfind('.');
    std::string result(dot == std::string_view::npos ? file : file.substr(0, dot));
    result += suffix;
    if (Target* known = find_target(result)) return known->file_name().str();
    return result;
}

namespace {

PlainCommand plain_command(const CommandJob& job, const CommandLine& line) {
    PlainCommand plain;
    plain.target = job.target;
    plain.attributes = job.attributes;
    plain.job_silent = job.silent;
    plain.job_ignore = job.ignore;
    plain.text = line.text;
    plain.silent = line.silent;
    plain.ignore = line.ignore;
    plain.reread = job.result->reread;
    plain.shown = line.silent == 0;
    return plain;
}

// The OS/2 build gives every line to the interpreter as it stands: a line
// that is not a directive, a rule call, a command of make's own or a
// response-file line is the interpreter started on it.
std::optional<PlainCommand> interpreter_start(const CommandJob& job, const CommandLine& line) {
    const std::string& text = line.text;
    if (text[0] == reader_state().directive_char) return std::nullopt;
    std::string_view word = first_word(text);
    if (word.starts_with('.') || word.starts_with('%')) return std::nullopt;
    if (response_kind(text).kind != RESPONSE_NONE) return std::nullopt;
    SpawnRequest request = interpreter_request(text);
    PlainCommand plain = plain_command(job, line);
    plain.program = std::move(request.program);
    plain.argv = std::move(request.argv);
    return plain;
}

// The expanded line as a plain program start; none when it is anything else.
std::optional<PlainCommand> plain_start(const CommandJob& job, const CommandLine& line) {
    if (OS2_BUILD) return interpreter_start(job, line);
    const std::string& text = line.text;
    if (line.miser || overlay_exec() || text[0] == reader_state().directive_char) return std::nullopt;
    // Redirections, pipes, groups and separators go the usual way.
    if (text.find_first_of("<>|()&") != std::string::npos) return std::nullopt;
    std::string_view word = first_word(text);
    if (word.starts_with('.') || word.starts_with('%') || equal_ignoring_case(word, "echo") || is_shell_command(word))
        return std::nullopt;
    ResponseRequest response = response_kind(text);
    if (response.kind != RESPONSE_NONE) return std::nullopt;
    std::string_view rest = response.line;
    size_t end = 0;
    while (end < rest.size() && !is_white(rest[end])) ++end;
    std::string program(rest.substr(0, end));
    std::string arguments(rest.substr(end < rest.size() ? end + 1 : end));
    ProgramSearch search = search_program(program, environment().get("PATH"));
    if (search.found.kind != ProgramKind::executable && search.found.kind != ProgramKind::com) return std::nullopt;
    std::vector<std::string> words;
    if (!arguments.empty()) words.push_back(arguments);
    PlainCommand plain = plain_command(job, line);
    plain.program = search.found.path;
    plain.argv = argv_from_tail(program, join_command_tail(words));
    return plain;
}

}  // namespace

PreparedLine prepare_plain_line(Target* target, const ShellLine* shell_line) {
    PreparedLine prepared;
    if (command_sink()) return prepared;
    CommandJob job;
    job.target = target;
    job.attributes = effective_attributes(*target);
    job.silent = (job.attributes & ATTR_SILENT) ? 1 : 0;
    job.ignore = (job.attributes & ATTR_IGNORE) ? 1 : 0;
    job.result = &runner_state();
    // Its expansion's messages name its line, as when the runner runs it.
    SourceLocation saved_location = current_location();
    current_location() = {shell_line->file, shell_line->line};
    CommandLine line = prepare_line(job, *shell_line);
    current_location() = saved_location;
    if (line.text.empty()) {
        prepared.kind = LineKind::empty;
        return prepared;
    }
    std::optional<PlainCommand> plain = plain_start(job, line);
    if (!plain) return prepared;
    plain->line = shell_line;
    job.result->executed = true;
    prepared.kind = LineKind::plain;
    prepared.command = std::move(*plain);
    return prepared;
}

StatusWord settle_plain_command(const PlainCommand& command, StatusWord status) {
    CommandJob job;
    job.target = command.target;
    job.attributes = command.attributes;
    job.silent = command.job_silent;
    job.ignore = command.job_ignore;
    job.opened = run_time_levels();
    job.result = &runner_state();
    CommandLine line;
    line.text = command.text;
    line.silent = command.silent;
    line.ignore = command.ignore;
    // Its messages name its line, as when the runner runs it.
    SourceLocation saved_location = current_location();
    if (const ShellLine* shell_line = command.line) current_location() = {shell_line->file, shell_line->line};
    LineStatus noted = note_command_status(line, LineStatus::of(status));
    StatusWord word = report_status(job, line, noted.word());
    if (!word.succeeded()) remove_damaged_target(job);
    current_location() = saved_location;
    return word;
}

StatusWord run_lines(Target* target, const ShellLine* first) {
    std::uint16_t attributes = effective_attributes(*target);
    CommandJob job;
    job.target = target;
    job.attributes = attributes;
    job.silent = (attributes & ATTR_SILENT) ? 1 : 0;
    job.ignore = (attributes & ATTR_IGNORE) ? 1 : 0;
    job.opened = run_time_levels();
    job.result = &runner_state();
    SourceLocation saved_location = current_location();

    // The directive processor sees the line being handled and may move the
    // position (a loop's end goes back to its head); the next line is the
    // one after the position.
    for (const ShellLine* position = first; position; position = position->next) {
        current_location() = {position->file, position->line};
        CommandLine line = prepare_line(job, *position);
        if (line.text.empty()) continue;
        Dispatched dispatched = dispatch_line(job, line, &position);
        if (dispatched.how == Handled::quietly) continue;
        if (!settle_line(job, line, dispatched)) break;
    }
    current_location() = saved_location;
    return job.last;
}

}  // namespace kivo
