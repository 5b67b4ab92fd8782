/*
 * Sets up a walk that runs no commands and writes what it collected. begin_linux_outputs must come
 * before the walk: it changes the make options and installs the sink and the observer.
 * finish_linux_outputs comes after it and turns their contents into text. Both work on the Parts
 * kept in the current run.
 */
#include "make/linux/linux_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/linux/compile_commands.h"
#include "make/linux/dependency_graph.h"
#include "platform/output_file.h"

namespace kivo {
namespace {

// Swallows the command lines when only the graph is wanted.
class DiscardingSink : public CommandSink {
public:
    void command(const Target&, std::string_view) override {}
};

}  // namespace

// Owns the sink and the observer, while the walk is given plain pointers to them. The object must
// therefore outlive the walk.
struct LinuxOutputsState::Parts {
    LinuxOutputs outputs;
    std::unique_ptr<CompileCommandsSink> compile_commands;
    std::unique_ptr<DiscardingSink> discard;
    std::unique_ptr<GraphObserver> graph;
};

LinuxOutputsState::LinuxOutputsState() : parts(std::make_unique<Parts>()) {}
// Defined after Parts, because unique_ptr can delete only a complete type.
LinuxOutputsState::~LinuxOutputsState() = default;

namespace {

using OutputsState = LinuxOutputsState::Parts;

OutputsState& outputs_state() { return *make_run().linux_outputs->parts; }

// The name `-` means standard output for either output. For a file, errno is read right after the
// failed write, before another call can change it.
void write_or_stop(const std::string& name, const std::string& text) {
    if (name == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    if (!write_output_file(name, text)) make_fatal("can't write `%s': %s", name.c_str(), std::strerror(errno));
}

}  // namespace

void begin_linux_outputs(const LinuxOutputs& outputs) {
    OutputsState& state = outputs_state();
    state.outputs = outputs;
    // With neither output asked for, the options, the sink and the observer stay as they were.
    if (!outputs.compile_commands && !outputs.graph) return;
    MakeOptions& options = make_state().options;
    options.no_execute = true;
    // Touching and querying are switched off so that neither mode competes with the no-execute
    // walk.
    options.touch_only = false;
    options.query_only = false;
    // The database sink also serves when both outputs are wanted; the discarding one is needed for
    // the graph alone.
    if (outputs.compile_commands) {
        options.all_targets = true;
        state.compile_commands = std::make_unique<CompileCommandsSink>();
        command_sink() = state.compile_commands.get();
    } else {
        state.discard = std::make_unique<DiscardingSink>();
        command_sink() = state.discard.get();
    }
    if (outputs.graph) {
        state.graph = std::make_unique<GraphObserver>();
        walk_observer() = state.graph.get();
    }
}

void finish_linux_outputs() {
    OutputsState& state = outputs_state();
    // The sink exists only if begin_linux_outputs found a file name, so the optional read here
    // holds a value. The same goes for the graph.
    if (state.compile_commands)
        write_or_stop(*state.outputs.compile_commands, compile_commands_json(state.compile_commands->entries()));
    if (state.graph) write_or_stop(*state.outputs.graph, dependency_graph_dot(*state.graph, make_state().goals));
}

}  // namespace kivo
