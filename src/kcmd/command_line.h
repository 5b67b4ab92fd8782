#pragma once
// A command line taken apart into what the interpreter runs: commands
// joined into pipelines by `|`, their redirections, and in the OS/2
// flavour lists joined by `&`, `&&` and `||` and groups in parentheses.
// Everything inside double quotes is text; a double quote after an odd
// number of backslashes is a literal one and does not start or end a
// quoted part, as the command-tail rules of the programs read it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

enum class Flavour { dos, os2 };

enum class RedirectKind {
    input,           // <name
    output,          // >name
    append,          // >>name
    error_output,    // 2>name
    error_append,    // 2>>name
    error_to_output  // 2>&1
};

struct StageRedirection {
    RedirectKind kind = RedirectKind::output;
    std::string name;  // the file, quotes removed; empty for 2>&1
};

struct CommandList;

// One command of a pipeline: a simple command, or (OS/2) a group.
struct Stage {
    std::string text;                            // the command without its redirections
    std::vector<CommandList> group;              // one list for a group in parentheses
    std::vector<StageRedirection> redirections;  // in the order written
    std::string source;                          // the stage as written, redirections included
};

struct Pipeline {
    std::vector<Stage> stages;
};

// How a pipeline joins the one before it.
enum class Joint {
    always,      // first, or after `&`
    on_success,  // after `&&`: only when the error level is 0
    on_failure   // after `||`: only when it is not
};

struct ListItem {
    Joint joint = Joint::always;
    Pipeline pipeline;
};

struct CommandList {
    std::vector<ListItem> items;
};

// Groups nest at most this deep; deeper is a syntax error.
inline constexpr int MAX_GROUP_DEPTH = 32;

// None for a syntax error: a redirection without a file name, an empty
// command between operators, an unbalanced parenthesis, text after a
// group's closing parenthesis.
std::optional<CommandList> parse_command_line(std::string_view line, Flavour flavour);

}  // namespace kivo
