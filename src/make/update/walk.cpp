#include "make/update/walk.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "make/core/make_exit.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/runner.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "make/update/infer.h"
#include "make/update/walk_observer.h"
#include "shared/macros.h"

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

bool has_lib_suffix(const std::string& name) {
    std::size_t base = name.find_last_of("\\/:");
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
    enum class Stage { prerequisites, implicit_made, decide, remake };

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
};

class Walk {
public:
    FileTime run(Target* target, Target* parent) {
        enter(target, parent);
        while (!frames_.empty()) step();
        return result_;
    }

private:
    MakeState& state_ = make_state();
    DynamicMacros macros_;
    std::vector<Frame> frames_;
    FileTime result_ = 0;
    bool has_result_ = false;

    bool tracing() const { return state_.options.debug_trace; }

    void set_indent() { trace_indent() = 4 * walk_state().depth; }

    // A target met again gives its time at once. Otherwise its time is
    // found (from the parent for a chained intermediate, from the library for
    // a member, else from the file system), it is marked visited, the dynamic
    // macros are saved and set for it, and the first record of its chain
    // begins. May push a frame (invalidating references into frames_).
    void enter(Target* t, Target* parent) {
        if (t->state & TS_VISITED) {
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
                locate(t->name, true);
        }
        t->state |= TS_VISITED | TS_IN_PROGRESS;
        if (tracing()) {
            trace_target(t, parent);
            ++walk_state().depth;
            set_indent();
        }
        Frame& f = frames_.emplace_back();
        f.target = t;
        f.parent = parent;
        f.reference = t->time;
        for (int i = 0; i < DYNAMIC_COUNT; ++i) f.saved[i] = {macros_.records[i]->value, macros_.records[i]->target};
        macros_.records[NEWER]->target = t;
        macros_.records[ALL]->target = t;
        set_target_name(t);
        begin_record(f, t);
    }

    void set_target_name(const Target* t) {
        const std::string& name = t->file_name();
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
            return;
        }
        if (p->attr_on & ATTR_CHAINED) {
            // An intermediate file older than one of its sources counts as missing.
            for (PrereqLink* l = p->prereqs; l; l = l->next) {
                Target* q = l->target;
                if (is_phony(q)) continue;
                if (q->time == 0) locate(q->name, false);
                if (newer(q->time, f.reference)) {
                    f.reference = 0;
                    p->time = 0;
                }
            }
        }
        f.link = p->prereqs;
        f.stage = Frame::Stage::prerequisites;
    }

    // A prerequisite (or the implicit one) has been made with time `made`.
    void absorb(Frame& f, FileTime made) {
        Target* q = f.waiting;
        f.waiting = nullptr;
        copy_failure(f.record, q);
        if (newer(made, f.reference) && !is_phony(q)) {
            f.remake = true;
            if (f.stage == Frame::Stage::prerequisites && state_.options.query_only) f.stage = Frame::Stage::remake;
        }
        if (f.stage == Frame::Stage::implicit_made) f.stage = Frame::Stage::decide;
    }

    void step() {
        Frame& f = frames_.back();
        if (has_result_) {
            has_result_ = false;
            absorb(f, result_);
            return;
        }
        switch (f.stage) {
            case Frame::Stage::prerequisites:
                if (f.link) {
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
                // With every link dropped it is decided as a record without
                // prerequisites.
                if (f.dropped && !f.record->prereqs && f.reference == 0) f.remake = true;
                after_prerequisites(f);
                return;
            case Frame::Stage::implicit_made: return;  // absorb() moves on
            case Frame::Stage::decide:
                if (state_.options.all_targets || f.phony) f.remake = true;
                f.stage = Frame::Stage::remake;
                return;
            case Frame::Stage::remake: finish_record(f); return;
        }
    }

    // After the explicit prerequisites: look for an implicit one (not for a
    // library whose prerequisites are all members) and make it first.
    void after_prerequisites(Frame& f) {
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
        if (f.remake) remake(p);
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
        Target* parent = f.parent;
        FileTime time = p->time;
        f.target->state &= static_cast<std::uint16_t>(~TS_IN_PROGRESS);
        frames_.pop_back();
        if (tracing()) {
            --walk_state().depth;
            set_indent();
            trace_target(p, parent);
        }
        finish(time);
    }

    // A prerequisite that is being made further up the walk depends on
    // `record` itself: the link is reported, and the caller goes on as if it
    // were absent.
    static bool closes_cycle(const Target* record, const Target* prerequisite) {
        if (!(prerequisite->state & TS_IN_PROGRESS)) return false;
        make_warning("Circular dependency `%s' <- `%s' dropped", record->file_name().c_str(),
                     prerequisite->file_name().c_str());
        return true;
    }

    void remake(Target* p) {
        if (WalkObserver* observer = walk_observer()) observer->remade(*p);
        if (!p->commands)
            if (Target* fallback = find_target(".DEFAULT")) p->commands = fallback->commands;
        if (!p->commands) {
            if (p->time == 0 && !state_.options.all_targets &&
                ((p->state & TS_SUFFIXED) || p->colons == RuleColons::none))
                make_fatal("Don't know how to make `%s'", p->file_name().c_str());
            p->time = current_time();
            return;
        }
        std::uint16_t e = effective_attributes(*p);
        if (state_.options.query_only && !(e & ATTR_MAKE)) make_exit(1);
        const CommandsResult made = run_target_commands(p);
        if (made == CommandsResult::made) {
            p->time = current_time();
        } else if (made == CommandsResult::made_look_again) {
            bool snapshot = state_.options.dir_snapshot;
            state_.options.dir_snapshot = false;
            p->found_path.clear();
            p->has_found_path = false;
            locate(p->name, true);
            state_.options.dir_snapshot = snapshot;
            macros_.records[AT]->value = p->file_name();
            if (p->time == 0) p->time = current_time();
        }
        if (made != CommandsResult::not_made && !(e & ATTR_PHONY)) state_.made_something = true;
    }

    void finish(FileTime time) {
        result_ = time;
        has_result_ = !frames_.empty();
    }
};

}  // namespace

WalkObserver*& walk_observer() { return make_run().walk_observer; }

FileTime update_target(Target* target, Target* parent) {
    Walk walk;
    return walk.run(target, parent);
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
    internal_macro("status", MF_NONE)->value = "0";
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
