#pragma once
// Macro expansion of texts: `$$`, `$(NAME)`, `${NAME}`, `$c`, `$**`,
// nested references, modifier lists (shared/modifiers.h) and the dynamic
// macros. The reference character is shared_settings().macro_char ('\0':
// references are not recognised).
//
// `$(` ends at the first `)` outside a nested reference and `${` at the
// first `}`; brackets of the other kind do not nest, so a pattern with
// `\(` `\)` groups is written inside `${...}`.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct Target;

enum ExpandMode {
    EXPAND_KEEP_DYNAMIC = 0,  // references to MF_DYNAMIC macros are copied through
    EXPAND_ALL = 1,
};

// Modifier lists pending at once (a chain of references to macros whose
// values carry modifier lists).
inline constexpr std::size_t MODIFIER_STACK_DEPTH = 10;
// References nested in reference texts or macro values at once. Deeper
// nesting is refused rather than allowed to exhaust the stack.
inline constexpr unsigned MAX_REFERENCE_DEPTH = 1000;

struct ExpansionState {
    // Modifier lists of the references being expanded, innermost last.
    std::vector<std::string> modifier_stack;
    unsigned top_level = 0;  // expand_text / expand_command calls in progress
    unsigned depth = 0;      // references being expanded
    // References to dynamic macros (MF_DYNAMIC) other than through the D
    // modifier alone: a caller that sees this count unchanged over an
    // expansion knows that it used their values at most for the directory
    // part of each word.
    unsigned dynamic_uses = 0;
};

// Part of the current run.
ExpansionState& expansion_state();

// What expansion asks of the program that uses it. The defaults suit a
// program without targets (gendep): `$?` and `$^` give nothing and shell
// lines are expanded in one pass.
class ExpansionHost {
public:
    virtual ~ExpansionHost() = default;
    // `$?` (newer_only) and `$^`: the file names of the target's
    // prerequisites in list order, separated by single spaces.
    virtual void prerequisite_names(const Target& target, bool newer_only, std::string& out);
    // `MAKEFILE`: the makefile being read, or the one the running shell
    // line came from; nullptr when there is none.
    virtual const char* makefile_name();
    // Directory search found files outside the current directory, so shell
    // lines are expanded in two passes.
    virtual bool search_paths_used();
    // The file name of the target a literal word of a shell line names, or
    // nullopt when there is no such target (never creates one).
    virtual std::optional<std::string> target_file_name(std::string_view word);
    // Whether the `%` and `L` modifiers pick the member of lib(member);
    // without library members they mean nothing.
    virtual bool member_modifiers();
    // The values of `@` (for `$*`) and `CWD` (for the D and Z modifiers).
    virtual std::string_view target_value();
    virtual std::string_view cwd_value();
};

ExpansionHost& expansion_host();
// nullptr restores the default host.
void set_expansion_host(ExpansionHost* host);

// The full expansion of a text (every reference replaced).
std::string expand_text(std::string_view text);

// A shell line prepared for running. Once search paths are in use it is
// expanded in two passes: first with the dynamic macros kept as
// references, then with them resolved while every literal word that names
// a target is replaced by that target's file name.
std::string expand_command(std::string_view text);

}  // namespace kivo
