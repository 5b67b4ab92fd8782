#include "make/update/expansion_host.h"

#include "make/core/targets.h"
#include "make/update/dirsearch.h"
#include "shared/expand.h"

namespace kivo {
namespace {

class MakeExpansionHost final : public ExpansionHost {
public:
    void prerequisite_names(const Target& target, bool newer_only, std::string& out) override {
        bool first = true;
        for (const PrereqLink* link = target.prereqs; link; link = link->next) {
            const Target* p = link->target;
            if (!p || (newer_only && compare_file_times(p->time, target.time) <= 0)) continue;
            if (!first) out += ' ';
            out += p->file_name();
            first = false;
        }
    }

    bool member_modifiers() override { return true; }

    bool search_paths_used() override { return dir_search_state().search_paths_used; }

    std::optional<std::string> target_file_name(std::string_view word) override {
        // A lookup only: naming a file in a command must not create a target.
        if (const Target* t = find_target(word)) return t->file_name().str();
        return std::nullopt;
    }
};

// Installed as the expansion host in force; it holds no state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
MakeExpansionHost make_host;

}  // namespace

void install_make_expansion_host() { set_expansion_host(&make_host); }

}  // namespace kivo
