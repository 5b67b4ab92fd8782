#include "kcmd/program_start.h"

#include <cerrno>
#include <cstring>

#include "kcmd/command_run.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/messages.h"
#include "kcmd/redirections.h"
#include "kcmd/variables.h"
#include "platform/command_tail.h"
#include "platform/pipeline.h"
#include "platform/shell_ops.h"

namespace kivo {
namespace {

// The error level a child's status word gives. An interrupted child ends
// the whole run, as Ctrl-C ends a batch file.
int error_level_of(StatusWord status) {
    if (status.was_interrupted()) end_by_interrupt();
    if (status.termination() == Termination::signalled) return 128 + static_cast<int>(status.signal());
    return static_cast<int>(status.exit_code());
}

void apply_to_request(const std::vector<Redirection>& redirections, SpawnRequest& request) {
    for (const auto& r : redirections) {
        std::string target = redirection_target(r.name);
        switch (r.kind) {
            case RedirectKind::input: request.input = target; break;
            case RedirectKind::output: request.output = SpawnRedirect{target, false}; break;
            case RedirectKind::append: request.output = SpawnRedirect{target, true}; break;
            case RedirectKind::error_output: request.error = SpawnRedirect{target, false}; break;
            case RedirectKind::error_append: request.error = SpawnRedirect{target, true}; break;
            case RedirectKind::error_to_output: request.error_to_output = true; break;
        }
        if (r.kind == RedirectKind::error_output || r.kind == RedirectKind::error_append)
            request.error_to_output = false;
    }
}

// The stage run by a copy of this interpreter, which applies its
// redirections itself; its error level is the copy's exit code.
PipelineStage copy_stage(const Stage& stage) {
    PipelineStage copy;
    copy.function = [&stage] {
        run_stage(stage, nullptr);
        return kcmd_state().error_level;
    };
    return copy;
}

// One stage of a pipeline; none when its program does not exist
// (reported).
std::optional<PipelineStage> pipeline_stage(const Stage& stage) {
    std::string_view text = command_text(stage);
    if (!stage.group.empty() || command_kind(text) != CommandKind::program) return copy_stage(stage);
    std::vector<std::string> words = split_command_tail(text);
    ProgramSearch search = find_command_program(words[0]);
    if (search.found.kind == ProgramKind::batch) return copy_stage(stage);
    if (search.found.kind == ProgramKind::none) {
        report_not_started(words[0], search.error);
        return std::nullopt;
    }
    PipelineStage program;
    program.program.program = search.found.path;
    program.program.argv = std::move(words);
    apply_to_request(stage.redirections, program.program);
    return program;
}

// Reports what kept a stage from starting.
void report_failed_stage(const PipelineStage& stage, const SpawnResult& result) {
    const SpawnRequest& request = stage.program;
    if (stage.function) return report_not_started("kcmd", result.error);
    if (result.failed_file.empty()) return report_not_started(request.argv.front(), result.error);
    bool input = request.input && *request.input == result.failed_file;
    say((input ? "File not found - " : "File creation error - ") + result.failed_file);
}

}  // namespace

ProgramSearch find_command_program(const std::string& name) { return search_program(name, find_variable("PATH")); }

void report_not_started(const std::string& name, int error) {
    if (error == 0 || error == ENOENT)
        say("Bad command or file name");
    else
        say("Cannot start " + name + ": " + std::strerror(error));
    kcmd_state().error_level = 1;
}

void start_program(const std::string& path, const std::vector<std::string>& argv) {
    SpawnRequest request;
    request.program = path;
    request.argv = argv;
    SpawnResult result = spawn_pipeline({PipelineStage{request, {}}}).front();
    if (!result.started) return report_not_started(argv.front(), result.error);
    kcmd_state().error_level = error_level_of(result.status);
}

void run_piped(const Pipeline& pipeline) {
    std::vector<PipelineStage> stages;
    for (const Stage& stage : pipeline.stages) {
        auto next = pipeline_stage(stage);
        if (!next) return;
        stages.push_back(std::move(*next));
    }
    std::vector<SpawnResult> results = spawn_pipeline(stages);
    for (size_t i = 0; i < results.size(); ++i)
        if (!results[i].started) report_failed_stage(stages[i], results[i]);
    for (const SpawnResult& result : results)
        if (result.started && result.status.was_interrupted()) end_by_interrupt();
    const SpawnResult& last = results.back();
    kcmd_state().error_level = last.started ? error_level_of(last.status) : 1;
}

}  // namespace kivo
