#include "kcmd/program_start.h"

#include <cerrno>
#include <cstring>

#include "kcmd/command_run.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/messages.h"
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

// The stage run by a copy of this interpreter, which applies its
// redirections itself, in the order written, as it does for a command it
// runs alone; its error level is the copy's exit code.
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
    if (search.found.kind == ProgramKind::batch || !stage.redirections.empty()) return copy_stage(stage);
    if (search.found.kind == ProgramKind::none) {
        report_not_started(words[0], search.error);
        return std::nullopt;
    }
    PipelineStage program;
    program.program.program = search.found.path;
    program.program.argv = std::move(words);
    return program;
}

// Reports what kept a stage from starting.
void report_failed_stage(const PipelineStage& stage, const SpawnResult& result) {
    report_not_started(stage.function ? std::string("kcmd") : stage.program.argv.front(), result.error);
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
