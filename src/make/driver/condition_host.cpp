#include "make/driver/condition_host.h"

#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "shared/condexpr.h"

namespace kivo {
namespace {

class MakeConditionHost final : public ConditionHost {
public:
    bool goal_requested(std::string_view name) override { return kivo::goal_requested(name); }
    int target_known_with_time(std::string_view name) override {
        // A lookup only: a condition must not create targets.
        Target* t = find_target(name);
        return (t && t->time != 0) ? 1 : 0;
    }
};

// Installed as the condition host in force; it holds no state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
MakeConditionHost make_host;

}  // namespace

void install_make_condition_host() { set_condition_host(&make_host); }

}  // namespace kivo
