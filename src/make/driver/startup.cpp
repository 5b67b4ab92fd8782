#include "make/driver/startup.h"

#include <cstdio>

#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/driver/builtins.h"
#include "make/driver/command_line.h"
#include "make/driver/condition_host.h"
#include "make/driver/listing.h"
#include "make/driver/long_options.h"
#include "make/exec/batch.h"
#include "make/exec/launch.h"
#include "make/exec/response.h"
#include "make/linux/linux_outputs.h"
#include "make/reader/deplines.h"
#include "make/reader/reader.h"
#include "make/update/dirsearch.h"
#include "make/update/expansion_host.h"
#include "make/update/file_time_prefetch.h"
#include "make/update/parallel.h"
#include "make/update/walk.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/interrupt_exit.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "shared/location.h"
#include "shared/macros.h"

namespace kivo {

namespace {

// Makes a special target (.BEFORE, .AFTER) when it exists, as a phony
// target without parent.
void make_special(const char* name) {
    Target* special = find_target(name);
    if (!special) return;
    special->attr_on |= ATTR_PHONY;
    update_target(special, nullptr);
}

// An interrupt before the first command: nothing of make's own is on disk
// yet, so it ends at once, with status 1 rather than by the signal.
void on_reading_interrupt() { exit_from_interrupt(1); }

// A goal whose walk ran nothing is up to date (unless that says nothing).
void report_goal(const std::string& name, const Target& goal, bool made_something) {
    const MakeOptions& options = make_state().options;
    bool silent_by_compat = options.ms_compat && !OS2_BUILD;
    // A goal that failed under -k is not up to date.
    if (!silent_by_compat && !made_something && !(goal.state & TS_FAILED) &&
        !(effective_attributes(goal) & ATTR_PHONY) && (goal.commands || (goal.state & TS_SUFFIXED)) &&
        !options.query_only) {
        print_error("`%s' is up to date.\n", name.c_str());
        console().flush_error();
    }
}

// The goals as the walk under -j takes them.
class GoalsOfTheRun final : public GoalList {
public:
    Target* goal(std::size_t index) const override {
        const std::vector<std::string>& goals = make_state().goals;
        return index < goals.size() ? ensure_target(goals[index]) : nullptr;
    }
    void made(std::size_t index, bool made_something) const override {
        const std::string& name = make_state().goals[index];
        report_goal(name, *ensure_target(name), made_something);
    }
};

}  // namespace

void make_main(int argc, char** argv) {
    MakeState& state = make_state();
    set_interrupt_handler(on_reading_interrupt);
    install_make_reporter();
    install_make_condition_host();
    install_make_expansion_host();
    OsVersion version = os_version();
    state.dos_version = 100 * version.major + version.minor;
    state.switch_char = get_switch_char();
    state.path_separator = '\\';

    std::vector<std::string> words(argv, argv + argc);
    SourceLocation& here = current_location();
    here.where = "command";
    here.line = 0;
    apply_linux_options(words, state.switch_char);
    state.first_pass = true;
    apply_options(words);
    state.first_pass = false;

    here.where = "internal";
    init_builtins(argc > 0 ? argv[0] : "make");
    read_init_file(state.options.init_file_name);
    here.where = nullptr;

    bool z_given = has_z_option(words);
    if (!z_given)
        if (Macro* mflags = macro_lookup("MFLAGS", true); mflags && mflags->value) read_mflags(*mflags->value);
    state.options.ignore_mflags = z_given;
    set_mflags();

    if (state.options.no_default_rules) set_suffixes("");

    if (state.options.makefile_list.empty()) {
        read_makefile("makefile", false);
    } else {
        for (const std::string& name : state.options.makefile_list) read_makefile(name, true);
    }

    setup_response_targets();
    evaluate_make_tmp();
    setup_search_paths();
    // Before the jobs are set up: the outputs run nothing, so no job either.
    begin_linux_outputs({linux_options().compile_commands, linux_options().graph});
    setup_parallel();

    if (state.options.print_database) print_database();

    set_interrupt_handler(on_interrupt);
    prefetch_file_times();
    make_special(".BEFORE");
    make_goals();
    finish_linux_outputs();
    make_exit(0);
}

void make_goals() {
    MakeState& state = make_state();
    if (state.options.debug_trace) print_output("*** Tracing %s ***\n", MAKE_NAME);
    if (state.goals.empty()) {
        if (Target* fallback = target_table().default_target)
            add_goal(fallback->name);
        else
            make_fatal("Nothing to make");
    }
    if (update_goals(GoalsOfTheRun{})) return;
    // Goals may be added while the walk runs; index, don't iterate.
    for (size_t i = 0; i < state.goals.size(); ++i) {
        std::string name = state.goals[i];
        state.made_something = false;
        Target* goal = ensure_target(name);
        update_target(goal, nullptr);
        report_goal(name, *goal, state.made_something);
    }
}

void finish_run(int code) {
    MakeState& state = make_state();
    if (!state.after_done) {
        state.after_done = true;
        if (find_target(".AFTER")) {
            reset_walk_depth();
            make_special(".AFTER");
        }
    }
    remove_pending_batch_files();
    if (code == 0) remove_chained();
}

void remove_chained() {
    for (Target* t : target_table().index.in_creation_order())
        if ((t->attr_on & ATTR_CHAINED) && !(t->attr_on & ATTR_PRECIOUS)) file_system().remove_file(t->file_name());
}

}  // namespace kivo
