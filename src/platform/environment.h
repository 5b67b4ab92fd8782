#pragma once
// The process environment, behind an interface tests can replace.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> get(std::string_view name) = 0;
    // Also passed on to programs started later.
    virtual void set(std::string_view name, std::string_view value) = 0;
    virtual void unset(std::string_view name) = 0;
    // Every variable as NAME=value, in the order the system keeps them.
    virtual std::vector<std::string> entries() = 0;
    // The system's own NULL-ended block of the same entries, for starting a
    // program without a copy; nullptr when this environment is not the
    // process's.
    virtual char* const* process_block() { return nullptr; }
};

Environment& environment();
// nullptr restores the real environment.
void set_environment(Environment* env);

// The character that may stand for `-` before options: the first
// character of SWITCHAR when set, else `-`.
char host_switch_char();

// Splits a directory list taken from the environment (PATH, INIT) at `;`
// and at `:`, except a `:` after a single drive letter at the start of an
// element. Empty elements are dropped.
std::vector<std::string> split_environment_list(std::string_view list);

}  // namespace kivo
