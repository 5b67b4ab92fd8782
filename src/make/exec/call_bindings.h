#pragma once
// The words of a line that runs other command lists by name (`%do`, a rule
// call), and the macros such a line sets for those lists: set for the
// lifetime of the binding object, put back when it ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/core/targets.h"
#include "shared/macros.h"

namespace kivo {

// `%do`, `%set`, `%setenv`: the percent sign and the name, compared as
// names are.
bool is_percent_command(std::string_view word, std::string_view name);

// A word of the form .from.to (no path): it names an inference rule when
// that rule is a target.
bool looks_like_rule(std::string_view word);

// A free-standing `&`: the first one in the line, with white space on
// both sides.
bool has_separating_ampersand(std::string_view line);

// `name=value, ...` of a `%do` line, set while the object lives and put
// back in reverse order (a macro the items created keeps no value).
class DoBindings {
public:
    explicit DoBindings(std::string_view items_text);
    ~DoBindings();
    DoBindings(const DoBindings&) = delete;
    DoBindings& operator=(const DoBindings&) = delete;

private:
    struct Saved {
        Macro* macro;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved_;
};

// `$<` and `$@` for a rule's commands run by name: given after the rule's
// name, else derived from the current ones with the rule's suffixes.
class RuleCallBindings {
public:
    RuleCallBindings(const Target& rule, std::string_view rest);
    ~RuleCallBindings();
    RuleCallBindings(const RuleCallBindings&) = delete;
    RuleCallBindings& operator=(const RuleCallBindings&) = delete;

private:
    std::optional<std::string> implicit_, target_;
};

}  // namespace kivo
