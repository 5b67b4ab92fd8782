#include "make/update/walk.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/core/make_exit.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/runner.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "make/update/infer.h"
#include "make/update/parallel.h"
#include "make/update/scheduler.h"
#include "make/update/walk_observer.h"
#include "platform/signals.h"
#include "shared/macros.h"
#include "shared/paths.h"

namespace kivo {

namespace {

// The internal macro `name`, created with its start-up flags when the
// internal macros have not been set up.
Macro* internal_macro(std::string_view name, std::uint16_t flags) {
    if (Macro* macro = macro_find(name)) return macro;
    return macro_define(name, std::nullopt, flags, PREC_INTERNAL);
}

constexpr std::uint16_t DYNAMIC = MF_DYNAMIC | MF_HIDDEN;

// The dynamic macros in the order they are saved: @ < & ? ^ %.
enum { AT, IMPLICIT, VERSION, NEWER, ALL, MODULE, DYNAMIC_COUNT };

struct DynamicMacros {
    std::array<Macro*, DYNAMIC_COUNT> records{};

    DynamicMacros() {
        records[AT] = internal_macro("@", DYNAMIC);
        records[IMPLICIT] = internal_macro("<", DYNAMIC);
        records[VERSION] = internal_macro("&", DYNAMIC);
        records[NEWER] = internal_macro("?", MF_NEWER | DYNAMIC);
        records[ALL] = internal_macro("^", MF_ALL | DYNAMIC);
        records[MODULE] = internal_macro("%", DYNAMIC);
    }
};

struct SavedValue {
    std::optional<std::string> value;
    Target* target = nullptr;
};

bool is_phony(const Target* t) { return effective_attributes(*t) & ATTR_PHONY; }

bool newer(FileTime a, FileTime b) { return compare_file_times(a, b) > 0; }

void copy_failure(Target* to, const Target* from) {
    if (from->state & TS_FAILED) to->state |= TS_FAILED;
}

bool has_lib_suffix(std::string_view name) {
    std::size_t base = last_separator(name);
    base = base == std::string::npos ? 0 : base + 1;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < base) return false;
    std::string_view suffix = std::string_view(name).substr(dot);
    if (suffix.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((suffix[i] | 0x20) != ".lib"[i]) return false;
    return true;
}

bool all_prereqs_members(const Target* t) {
    for (PrereqLink* l = t->prereqs; l; l = l->next)
        if (!(l->target->state & TS_MEMBER)) return false;
    return true;
}

// One target in the walk. The walk keeps these on its own stack rather
// than the machine's, so a long chain of prerequisites cannot overflow it.
struct Frame {
    enum class Stage { prerequisites, implicit_made, decide, remake, commands_running, commands_done };

    Target* target = nullptr;  // T, the first record of its chain
    Target* parent = nullptr;
    Target* record = nullptr;   // the chain record being handled
    Target* waiting = nullptr;  // the prerequisite being made for it
    PrereqLink* link = nullptr;
    Target* implicit = nullptr;
    FileTime reference = 0;  // t: compared against every record of the chain
    bool phony = false;
    bool may_infer = false;
    bool dropped = false;  // a link that closed a cycle was dropped
    bool remake = false;
    Stage stage = Stage::prerequisites;
    std::array<SavedValue, DYNAMIC_COUNT> saved;

    // Under -j a frame may wait off the stack while its prerequisites or
    // its own commands are being made.
    Frame* entered_by = nullptr;  // the frame whose prerequisite it is
    std::vector<Frame*> waiters;  // frames told its time when it is done
    unsigned pending = 0;         // its prerequisites still being made
    CommandsResult made = CommandsResult::not_made;
    bool on_stack = true;
    bool suspended_once = false;
    bool detached = false;  // its waiters were let go to break a cycle
    // Which goal's walk entered it, and whether it may still enter targets
    // (the walk of the next goal begins only when no frame may).
    std::size_t goal = 0;
    bool goal_root = false;
    bool open = true;
    int level = 0;  // its ancestors in the walk: the indentation of its trace
};

// What the walk of several goals keeps for each.
struct GoalProgress {
    unsigned open_frames = 0;
    bool made_something = false;  // it ran a non-phony target's commands
    bool done = false;
};

class Walk {
public:
    explicit Walk(Scheduler* scheduler) : scheduler_(scheduler) {}

    FileTime run(Target* target, Target* parent) {
        if (scheduler_) {
            goals_.emplace_back();
            bool entered = false;
            return run_parallel([&] {
                if (entered) return false;
                entered = true;
                enter(target, parent);
                return true;
            });
        }
        enter(target, parent);
        while (!stack_.empty()) step();
        return result_;
    }

    // Under -j: the goals one after another as far as meeting targets
    // goes, their jobs side by side; each goal is reported in order.
    void run_goals(const GoalList& list) {
        std::size_t reported = 0;
        auto report_done = [&] {
            for (; reported < goals_.size() && goals_[reported].done; ++reported)
                list.made(reported, goals_[reported].made_something);
        };
        run_parallel([&] {
            report_done();
            std::size_t next = goals_.size();
            if (next > 0 && goals_.back().open_frames > 0) return false;
            Target* goal = list.goal(next);
            if (!goal) return false;
            goals_.emplace_back();
            bool met_before = goal->state & TS_VISITED;
            enter(goal, nullptr);
            if (met_before) goals_[next].done = true;
            return true;
        });
        report_done();
    }

private:
    MakeState& state_ = make_state();
    DynamicMacros macros_;
    Scheduler* scheduler_;
    std::deque<Frame> store_;
    std::vector<Frame*> free_;
    std::vector<Frame*> stack_;
    FileTime result_ = 0;
    bool has_result_ = false;
    // Under -j: the frame of each target in progress, the frames whose
    // wait is over, and the frame whose dynamic macros are in force.
    std::unordered_map<Target*, Frame*> frame_of_;
    std::deque<Frame*> resumable_;
    const Frame* installed_ = nullptr;
    std::vector<GoalProgress> goals_;

    bool tracing() const { return state_.options.debug_trace; }

    // Trace lines are indented by how deep the walk is; under -j, where
    // frames take turns, by the depth of the frame they belong to.
    void set_indent() {
        if (scheduler_)
            trace_indent() = 4 * next_level();
        else
            trace_indent() = 4 * walk_state().depth;
    }
    int next_level() const { return stack_.empty() ? 0 : stack_.back()->level + 1; }

    Frame& new_frame() {
        if (free_.empty()) return store_.emplace_back();
        Frame* f = free_.back();
        free_.pop_back();
        *f = Frame{};
        return *f;
    }

    // A target met again gives its time at once. Otherwise its time is
    // found (from the parent for a chained intermediate, from the library for
    // a member, else from the file system), it is marked visited, the dynamic
    // macros are saved and set for it, and the first record of its chain
    // begins. Under -j a target whose frame waits off the stack makes the
    // frame stepping now wait for it too.
    void enter(Target* t, Target* parent) {
        if (t->state & TS_VISITED) {
            if (scheduler_ && wait_for_frame_in_progress(t)) {
                if (tracing()) {
                    set_indent();
                    trace_target_note(t, "being made");
                }
                return;
            }
            if (tracing()) {
                set_indent();
                trace_target(t, parent);
            }
            finish(t->time);
            return;
        }
        if (t->time == 0) {
            if (t->attr_on & ATTR_CHAINED)
                t->time = parent ? parent->time : 0;
            else if (t->state & TS_MEMBER)
                resolve_member(t);
            else
                locate_target(t, true);
        }
        t->state |= TS_VISITED | TS_IN_PROGRESS;
        if (tracing()) {
            if (scheduler_) set_indent();
            trace_target(t, parent);
            ++walk_state().depth;
            if (!scheduler_) set_indent();
        }
        Frame* entered_by = stack_.empty() ? nullptr : stack_.back();
        Frame& f = new_frame();
        stack_.push_back(&f);
        f.target = t;
        f.parent = parent;
        f.reference = t->time;
        for (int i = 0; i < DYNAMIC_COUNT; ++i) f.saved[i] = {macros_.records[i]->value, macros_.records[i]->target};
        macros_.records[NEWER]->target = t;
        macros_.records[ALL]->target = t;
        set_target_name(t);
        if (scheduler_) {
            f.entered_by = entered_by;
            frame_of_[t] = &f;
            installed_ = &f;
            f.goal_root = !entered_by;
            f.goal = entered_by ? entered_by->goal : goals_.size() - 1;
            ++goals_[f.goal].open_frames;
            f.level = entered_by ? entered_by->level + 1 : 0;
            if (tracing()) set_indent();
        }
        begin_record(f, t);
    }

    void set_target_name(const Target* t) {
        NameText name = t->file_name();
        std::optional<MemberName> parts = (t->state & TS_MEMBER) ? split_member(name) : std::nullopt;
        if (parts) {
            macros_.records[AT]->value = parts->library;
            macros_.records[MODULE]->value = parts->member;
        } else {
            macros_.records[AT]->value = name;
            macros_.records[MODULE]->value.reset();
        }
    }

    // One record of the chain: its attributes, the implicit prerequisite of
    // a record without prerequisites, and the reference time (an
    // intermediate older than one of its sources counts as missing).
    void begin_record(Frame& f, Target* p) {
        f.record = p;
        std::uint16_t e = effective_attributes(*p);
        f.phony = e & ATTR_PHONY;
        f.may_infer = !f.phony && (e & ATTR_IMPLICIT);
        f.remake = false;
        f.implicit = nullptr;
        if (f.may_infer && !p->prereqs) f.implicit = find_implicit_prereq(p);
        if (!p->prereqs) {
            f.remake = f.reference == 0;
            f.stage = Frame::Stage::decide;
            if (!p->next_colon) close_entering(f);
            return;
        }
        if (p->attr_on & ATTR_CHAINED) {
            // An intermediate file older than one of its sources counts as missing.
            for (PrereqLink* l = p->prereqs; l; l = l->next) {
                Target* q = l->target;
                if (is_phony(q)) continue;
                if (q->time == 0) locate_target(q, false);
                if (newer(q->time, f.reference)) {
                    f.reference = 0;
                    p->time = 0;
                }
            }
        }
        f.link = p->prereqs;
        f.stage = Frame::Stage::prerequisites;
    }

    // A prerequisite q (or the implicit one) has been made with time `made`.
    void absorb(Frame& f, Target* q, FileTime made) {
        copy_failure(f.record, q);
        if (newer(made, f.reference) && !is_phony(q)) {
            f.remake = true;
            if (f.stage == Frame::Stage::prerequisites && state_.options.query_only) f.stage = Frame::Stage::remake;
        }
        if (f.stage == Frame::Stage::implicit_made) f.stage = Frame::Stage::decide;
    }

    void step() {
        Frame& f = *stack_.back();
        if (has_result_) {
            has_result_ = false;
            Target* q = f.waiting;
            f.waiting = nullptr;
            absorb(f, q, result_);
            return;
        }
        if (scheduler_ && installed_ != &f) install_context(f);
        switch (f.stage) {
            case Frame::Stage::prerequisites:
                if (f.link) {
                    // .WAIT: the names after it wait for the names before it.
                    if (scheduler_ && f.link->wait_before && f.pending) return suspend(f);
                    PrereqLink* link = f.link;
                    f.link = link->next;
                    if (closes_cycle(f.record, link->target)) {
                        remove_prereq(f.record, link);
                        f.dropped = true;
                        return;
                    }
                    f.waiting = link->target;
                    enter(f.waiting, f.record);
                    return;
                }
                if (scheduler_ && f.pending) return suspend(f);
                // With every link dropped it is decided as a record without
                // prerequisites.
                if (f.dropped && !f.record->prereqs && f.reference == 0) f.remake = true;
                after_prerequisites(f);
                return;
            case Frame::Stage::implicit_made:
                if (scheduler_ && f.pending) return suspend(f);
                return;  // absorb() moves on
            case Frame::Stage::decide:
                if (state_.options.all_targets || f.phony) f.remake = true;
                f.stage = Frame::Stage::remake;
                return;
            case Frame::Stage::remake: finish_record(f); return;
            case Frame::Stage::commands_running: return suspend(f);
            case Frame::Stage::commands_done:
                after_commands(f, f.record, f.made);
                next_record(f);
                return;
        }
    }

    // After the explicit prerequisites: look for an implicit one (not for a
    // library whose prerequisites are all members) and make it first.
    void after_prerequisites(Frame& f) {
        look_for_implicit(f);
        if (!f.record->next_colon) close_entering(f);
    }

    void look_for_implicit(Frame& f) {
        Target* p = f.record;
        f.stage = Frame::Stage::decide;
        if (f.may_infer && all_prereqs_members(p) && has_lib_suffix(p->name)) f.may_infer = false;
        if (!f.may_infer || f.implicit) return;
        f.implicit = find_implicit_prereq(p);
        if (!f.implicit) return;
        if (f.implicit->attr_on & ATTR_EXPLICIT) {
            f.implicit->attr_on &= static_cast<std::uint16_t>(~ATTR_EXPLICIT);
            return;
        }
        if (closes_cycle(p, f.implicit)) {
            f.implicit = nullptr;
            return;
        }
        f.stage = Frame::Stage::implicit_made;
        f.waiting = f.implicit;
        enter(f.implicit, p);
    }

    // Sets `<`, remakes the record if it needs it, then goes on with the next
    // record of the chain or ends the target.
    void finish_record(Frame& f) {
        Target* p = f.record;
        Macro* implicit_macro = macros_.records[IMPLICIT];
        if (f.implicit)
            implicit_macro->value = f.implicit->file_name();
        else
            implicit_macro->value.reset();
        if (f.remake && !remake(f, p)) return;
        next_record(f);
    }

    // The next record of the chain, or the end of the target.
    void next_record(Frame& f) {
        Target* p = f.record;
        if (p->next_colon) {
            begin_record(f, p->next_colon);
            return;
        }
        // The end of the target: the saved dynamic macros come back and its
        // time goes to the parent.
        for (int i : {AT, IMPLICIT, NEWER, ALL, MODULE}) {
            macros_.records[i]->value = std::move(f.saved[i].value);
            macros_.records[i]->target = f.saved[i].target;
        }
        installed_ = nullptr;
        if (scheduler_) {
            close_entering(f);
            if (f.goal_root) goals_[f.goal].done = true;
        }
        Target* parent = f.parent;
        FileTime time = p->time;
        Target* made = f.target;
        made->state &= static_cast<std::uint16_t>(~TS_IN_PROGRESS);
        std::vector<Frame*> waiters = std::move(f.waiters);
        bool detached = f.detached;
        stack_.pop_back();
        if (scheduler_) frame_of_.erase(made);
        free_.push_back(&f);
        if (tracing()) {
            --walk_state().depth;
            if (scheduler_)
                trace_indent() = 4 * f.level;
            else
                set_indent();
            trace_target(p, parent);
        }
        if (detached) return;
        if (waiters.empty()) {
            finish(time);
            return;
        }
        for (Frame* w : waiters) tell_made(*w, made, time);
    }

    // A prerequisite that is being made further up the walk depends on
    // `record` itself: the link is reported, and the caller goes on as if it
    // were absent.
    bool closes_cycle(const Target* record, const Target* prerequisite) const {
        if (!(prerequisite->state & TS_IN_PROGRESS)) return false;
        // Under -j a target in progress off the stack is no ancestor.
        if (scheduler_) {
            auto found = frame_of_.find(const_cast<Target*>(prerequisite));
            if (found != frame_of_.end() && !found->second->on_stack) return false;
        }
        make_warning("Circular dependency `%s' <- `%s' dropped", record->file_name().c_str(),
                     prerequisite->file_name().c_str());
        return true;
    }

    // Whether the commands ran now; false when they were handed to the
    // scheduler and the frame waits for them.
    bool remake(Frame& f, Target* p) {
        if (WalkObserver* observer = walk_observer()) observer->remade(*p);
        if (!p->commands)
            if (Target* fallback = find_target(".DEFAULT")) p->commands = fallback->commands;
        if (!p->commands) {
            if (p->time == 0 && !state_.options.all_targets &&
                ((p->state & TS_SUFFIXED) || p->colons == RuleColons::none))
                make_fatal("Don't know how to make `%s'", p->file_name().c_str());
            p->time = current_time();
            return true;
        }
        std::uint16_t e = effective_attributes(*p);
        if (state_.options.query_only && !(e & ATTR_MAKE)) make_exit(1);
        if (scheduler_ && !(p->state & TS_FAILED)) {
            f.stage = Frame::Stage::commands_running;
            scheduler_->submit({p, &f, job_runs_alone(*p)});
            suspend(f);
            return false;
        }
        after_commands(f, p, run_target_commands(p));
        return true;
    }

    void after_commands(const Frame& f, Target* p, CommandsResult made) {
        std::uint16_t e = effective_attributes(*p);
        if (made == CommandsResult::made) {
            p->time = current_time();
        } else if (made == CommandsResult::made_look_again) {
            bool snapshot = state_.options.dir_snapshot;
            state_.options.dir_snapshot = false;
            clear_found_path(p);
            locate(p->name, true);
            state_.options.dir_snapshot = snapshot;
            macros_.records[AT]->value = p->file_name();
            if (p->time == 0) p->time = current_time();
        }
        if (made != CommandsResult::not_made && !(e & ATTR_PHONY)) {
            state_.made_something = true;
            if (scheduler_) goals_[f.goal].made_something = true;
        }
    }

    // The frame will enter no more targets.
    void close_entering(Frame& f) {
        if (!scheduler_ || !f.open) return;
        f.open = false;
        --goals_[f.goal].open_frames;
    }

    void finish(FileTime time) {
        result_ = time;
        has_result_ = !stack_.empty();
    }

    // The walk under -j: the frames whose prerequisites or commands are
    // in progress wait off the stack; the stack is taken up again from
    // the frames whose wait is over, and jobs are waited for when nothing
    // else can go on.
    // `start_next` enters the next root of the walk when one may begin now
    // and says whether it did.
    FileTime run_parallel(const std::function<bool()>& start_next) {
        Scheduler& scheduler = *scheduler_;
        scheduler.before_start = [this](void* owner) { install_context(*static_cast<Frame*>(owner)); };
        state_.interrupt_count = 0;
        InterruptHandler previous = set_interrupt_handler(count_interrupt);
        start_next();
        for (;;) {
            while (!stack_.empty()) {
                step();
                // Jobs that ended meanwhile make room for the next ones.
                for (const JobDone& done : scheduler.poll()) job_done(done);
                if (state_.interrupt_count || scheduler.stop_code()) break;
            }
            if (state_.interrupt_count) stop_interrupted(scheduler);
            if (std::optional<int> code = scheduler.stop_code()) {
                scheduler.finish_running();
                make_exit(*code);
            }
            if (!stack_.empty()) continue;
            if (!resumable_.empty()) {
                Frame* f = resumable_.front();
                resumable_.pop_front();
                f->on_stack = true;
                stack_.push_back(f);
                trace_resumed(*f);
                continue;
            }
            if (start_next()) continue;
            if (!scheduler.idle()) {
                for (const JobDone& done : scheduler.wait()) job_done(done);
                continue;
            }
            if (!break_cycle()) break;
        }
        if (previous)
            set_interrupt_handler(previous);
        else
            default_interrupts();
        return result_;
    }

    // An interrupt: every running job is told and waited for (each removes
    // its half-made target and its temporary files); .AFTER is not made.
    [[noreturn]] void stop_interrupted(Scheduler& scheduler) {
        scheduler.interrupt_all();
        state_.after_done = true;
        make_exit(scheduler.stop_code().value_or(1));
    }

    void job_done(const JobDone& done) {
        Frame& f = *static_cast<Frame*>(done.owner);
        if (done.result.failed) done.target->state |= TS_FAILED;
        if (done.result.failed) state_.target_failed = true;
        f.made = static_cast<CommandsResult>(done.result.made);
        f.stage = Frame::Stage::commands_done;
        resumable_.push_back(&f);
    }

    // The frame leaves the stack until what it waits for is done; the
    // first time, the frame that entered it waits for it.
    void suspend(Frame& f) {
        stack_.pop_back();
        f.on_stack = false;
        if (f.suspended_once) return;
        f.suspended_once = true;
        if (f.entered_by) {
            f.waiters.push_back(f.entered_by);
            ++f.entered_by->pending;
        }
    }

    // A target met again while its frame waits off the stack: the frame
    // stepping now waits for it too. A frame on the stack is an ancestor
    // (a cycle): its time so far is taken, as in the sequential walk.
    bool wait_for_frame_in_progress(Target* t) {
        auto found = frame_of_.find(t);
        if (found == frame_of_.end() || found->second->on_stack || stack_.empty()) return false;
        Frame& waiter = *stack_.back();
        found->second->waiters.push_back(&waiter);
        ++waiter.pending;
        if (waiter.stage == Frame::Stage::prerequisites) waiter.waiting = nullptr;
        return true;
    }

    void tell_made(Frame& w, Target* made, FileTime time) {
        absorb(w, made, time);
        if (--w.pending == 0 && !w.on_stack) resumable_.push_back(&w);
    }

    // Frames that wait for each other in a cycle: the waiters of one are
    // given its time so far, as the sequential walk would.
    bool break_cycle() {
        for (auto& [target, frame] : frame_of_) {
            if (frame->on_stack || frame->waiters.empty()) continue;
            std::vector<Frame*> waiters = std::move(frame->waiters);
            frame->waiters.clear();
            frame->detached = true;
            for (Frame* w : waiters) tell_made(*w, target, target->time);
            return true;
        }
        return false;
    }

    // A frame taken up again names its target before lines of its own
    // follow (a frame that only ends names it in its last line anyway).
    void trace_resumed(const Frame& f) {
        if (!tracing() || (f.stage == Frame::Stage::commands_done && !f.record->next_colon)) return;
        trace_indent() = 4 * f.level;
        trace_target_note(f.target, "taken up again");
    }

    // The dynamic macros of the frame's target, for its next step or job.
    void install_context(const Frame& f) {
        if (tracing()) trace_indent() = 4 * (f.level + 1);
        set_target_name(f.target);
        macros_.records[NEWER]->target = f.target;
        macros_.records[ALL]->target = f.target;
        if (f.implicit)
            macros_.records[IMPLICIT]->value = f.implicit->file_name();
        else
            macros_.records[IMPLICIT]->value.reset();
        installed_ = &f;
    }
};

}  // namespace

WalkObserver*& walk_observer() { return make_run().walk_observer; }

FileTime update_target(Target* target, Target* parent) {
    Walk walk(parallel_scheduler());
    return walk.run(target, parent);
}

bool update_goals(const GoalList& goals) {
    Scheduler* scheduler = parallel_scheduler();
    if (!scheduler) return false;
    Walk walk(scheduler);
    walk.run_goals(goals);
    return true;
}

CommandsResult run_target_commands(Target* p) {
    MakeState& state = make_state();
    std::uint16_t e = effective_attributes(*p);
    if (state.options.touch_only && !(e & ATTR_MAKE)) {
        if (e & ATTR_PHONY) return CommandsResult::made;
        touch(p->file_name(), target_table().global_attributes & ATTR_SILENT, !state.options.no_execute);
        return CommandsResult::made;
    }
    if (p->state & TS_FAILED) {
        make_warning("`%s' unmade because of prerequisite errors", p->file_name().c_str());
        state.target_failed = true;
        return CommandsResult::not_made;
    }
    internal_macro("status", MF_NONE)->value.emplace("0");
    RunnerState& runner = runner_state();
    runner.executed = false;
    runner.reread = e & ATTR_REREAD;
    run_lines(p, p->commands);
    if (run_time_if_level() != 0) make_fatal("unterminated run-time directive");
    if (p->state & TS_FAILED) {
        state.target_failed = true;
        return CommandsResult::not_made;
    }
    bool look_again = runner.reread || (dir_search_state().search_paths_used && p->time == 0);
    return runner.executed && look_again ? CommandsResult::made_look_again : CommandsResult::made;
}

WalkState& walk_state() { return *make_run().walk; }

void reset_walk_depth() {
    walk_state().depth = 0;
    trace_indent() = 0;
}

}  // namespace kivo
