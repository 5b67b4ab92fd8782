#include "make/update/infer.h"

#include <boost/container/small_vector.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "make/update/walk_observer.h"
#include "shared/names.h"
#include "shared/paths.h"

namespace kivo {

namespace {

constexpr std::size_t npos = std::string_view::npos;

std::string_view last_component(std::string_view name) {
    std::size_t cut = last_separator(name);
    return cut == npos ? name : name.substr(cut + 1);
}

// From the last `.` of the last component on; empty when there is none.
// Looked at from the end, so only the suffix is read.
std::string_view suffix_of(std::string_view name) {
    for (std::size_t i = name.size(); i > 0; --i) {
        if (name[i - 1] == '.') return name.substr(i - 1);
        if (is_path_separator(name[i - 1])) break;
    }
    return {};
}

std::string_view stem_of(std::string_view name) {
    std::string_view base = last_component(name);
    return base.substr(0, base.rfind('.'));
}

// Asked a few times per search, so a scan keeps the whole walk linear in
// the number of links.
bool is_linked(const Target* target, const Target* prereq) {
    for (const PrereqLink* l = target->prereqs; l; l = l->next)
        if (l->target == prereq) return true;
    return false;
}

struct Found {
    Target* record = nullptr;  // the prerequisite
    Target* rule = nullptr;    // the rule whose commands go with it
};

// One search for one target. Everything here is asked of one stem, so a
// suffix's answer and a candidate's file lookup hold for the whole search:
// both are kept per suffix position, which keeps a search linear in the
// rules it can reach instead of exponential, and asks the directory
// search about each candidate once.
class Search {
public:
    Search(Target* target, std::string_view stem, const std::vector<std::string>& suffixes)
        : target_(target),
          suffixes_(suffixes),
          candidate_(stem),
          stem_size_(stem.size()),
          chain_(effective_attributes(*target) & ATTR_CHAIN),
          tracing_(make_state().options.debug_trace),
          answers_(suffixes.size()),
          files_(suffixes.size()) {}

    // The prerequisite for suffix position `s`; depth 1 for the target's
    // own suffix, more inside a chain.
    Found infer(std::size_t s, int depth) {
        // Depth and quiet change only the trace: a silent search may reuse
        // an answer, a traced one works it out again to show its steps.
        if (silent() && answers_[s]) return *answers_[s];
        Found found = direct(s, depth);
        if (!found.record) found = chained(s, depth);
        answers_[s] = found;
        return found;
    }

private:
    Target* target_;
    const std::vector<std::string>& suffixes_;
    std::string candidate_;  // stem, then a suffix
    std::size_t stem_size_;
    std::string rule_name_;
    bool chain_;
    bool tracing_;
    bool quiet_ = false;
    // Inline for the usual short suffix lists: a search per leaf target
    // then allocates nothing.
    boost::container::small_vector<std::optional<Found>, 16> answers_;
    boost::container::small_vector<std::optional<Target*>, 16> files_;

    bool silent() const { return quiet_ || !tracing_; }

    // The rule from position f to position s, when it has commands.
    Target* rule_for(std::size_t f, std::size_t s) {
        rule_name_.assign(suffixes_[f]).append(suffixes_[s]);
        Target* rule = find_target(rule_name_);
        return rule && rule->commands ? rule : nullptr;
    }

    const std::string& candidate_name(std::size_t f) {
        candidate_.resize(stem_size_);
        candidate_ += suffixes_[f];
        return candidate_;
    }

    // The candidate's file through the directory search, without creating
    // a record for a file that is not there.
    Target* file_of(std::size_t f) {
        if (!files_[f]) files_[f] = locate(candidate_name(f), false);
        return *files_[f];
    }

    const char* prereq_kind(const Target* record, int depth) const {
        if (is_linked(target_, record)) return "explicit";
        return depth > 1 ? "chained" : "implicit";
    }

    // Rules straight from a candidate file to suffix s.
    Found direct(std::size_t s, int depth) {
        for (std::size_t f = s + 1; f < suffixes_.size(); ++f) {
            Target* rule = rule_for(f, s);
            if (!rule) continue;
            if (!silent()) trace_line("have %srule `%s'", depth > 1 ? "chained " : "", rule_name_.c_str());
            Target* accepted = nullptr;
            Target* candidate = find_target(candidate_name(f));
            if (candidate && candidate->commands && !(candidate->attr_on & ATTR_CHAINED)) {
                accepted = file_of(f);
                if (!accepted) {
                    // A target with its own commands is taken unless the
                    // rules would make it from a source it does not list.
                    bool outer = quiet_;
                    quiet_ = true;
                    Found ahead = infer(f, 1);
                    quiet_ = outer;
                    if (!ahead.record || is_linked(candidate, ahead.record)) accepted = candidate;
                }
            }
            if (!accepted) accepted = file_of(f);
            if (!accepted) continue;
            if (!silent())
                trace_line("have %s prereq `%s'", prereq_kind(accepted, depth), accepted->file_name().c_str());
            return {accepted, rule};
        }
        return {};
    }

    // Rules to suffix s from an intermediate that further rules can make.
    Found chained(std::size_t s, int depth) {
        if (!chain_) return {};
        for (std::size_t f = s + 1; f < suffixes_.size(); ++f) {
            Target* rule = rule_for(f, s);
            if (!rule) continue;
            Found deeper = infer(f, depth + 1);
            if (!deeper.record) continue;
            // Also when the deeper prerequisite is one the target lists:
            // the target still needs this rule, the intermediate the
            // deeper one.
            Target* intermediate = ensure_target(candidate_name(f));
            intermediate->attr_on |= ATTR_CHAINED;
            add_prereq(intermediate, deeper.record->name);
            return {intermediate, rule};
        }
        return {};
    }
};

// The position of a suffix in the list, compared as names are.
std::optional<std::size_t> suffix_position(const std::vector<std::string>& list, std::string_view suffix) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (names_equal(list[i], suffix)) return i;
    return std::nullopt;
}

}  // namespace

Target* find_implicit_prereq(Target* target) {
    if (!(effective_attributes(*target) & ATTR_IMPLICIT)) return nullptr;

    // A member lib.lib(x.obj) is made from x by the rules to .lib.
    std::string_view split = target->name;
    std::string_view searched = target->name;
    std::optional<MemberName> parts;
    if (target->state & TS_MEMBER) parts = split_member(target->file_name());
    if (parts) {
        split = parts->member;
        searched = parts->library;
    }
    std::string_view suffix = suffix_of(searched);
    if (suffix.empty()) return nullptr;
    const std::vector<std::string>& list = suffix_list().entries;
    std::optional<std::size_t> position = suffix_position(list, suffix);
    if (!position) return nullptr;

    target->state |= TS_SUFFIXED;
    Search search(target, stem_of(split), list);
    Found found = search.infer(*position, 1);
    if (!found.record) {
        if (make_state().options.debug_trace) trace_line("no implicit prereq");
        return nullptr;
    }
    // One the target lists was made with its other prerequisites already.
    if (is_linked(target, found.record))
        found.record->attr_on |= ATTR_EXPLICIT;
    else
        add_prereq(target, found.record->name);
    if (WalkObserver* observer = walk_observer()) observer->inferred(*target, *found.record);
    if (!target->commands && found.rule) {
        target->commands = found.rule->commands;
        target->attr_on |= found.rule->attr_on;
        target->attr_off |= found.rule->attr_off;
    }
    return found.record;
}

}  // namespace kivo
