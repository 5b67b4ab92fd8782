#pragma once
// The conditional directives of templates: `!if`, `!elif`, `!elseif`,
// `!else` and `!endif` (the directive character is settable), nested up to
// 20 levels. The expression is the rest of the line, expanded.
#include <string_view>
#include <vector>

namespace kivo::gendep {

inline constexpr unsigned CONDITIONAL_DEPTH_MAX = 20;

class ConditionalStack {
public:
    // Handles `text` (leading white space skipped) if it is a conditional
    // directive and returns true; false for any other line.
    bool handle(std::string_view text);
    // Whether lines at this point are taken.
    bool active() const { return levels_.empty() || levels_.back().active; }
    std::size_t depth() const { return levels_.size(); }

private:
    struct Level {
        bool enclosing_active;
        bool active;
        bool taken;  // some branch of this if was taken
        bool had_else;
    };
    std::vector<Level> levels_;
};

}  // namespace kivo::gendep
