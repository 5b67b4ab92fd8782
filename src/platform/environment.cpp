/*
 * Reaches environment variables through a replaceable object, by default one over the C library's
 * environment. The switch character is read through whichever object is in force, so a replacement
 * decides it too, while the list splitter works on its argument alone.
 */
#include "platform/environment.h"

#include <cctype>
#include <cstdlib>

// The C library's environment.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern char** environ;

namespace kivo {
namespace {

class ProcessEnvironment final : public Environment {
public:
    // The value is copied, so a later set() or unset() cannot change it; a variable set to nothing
    // gives an empty string, not nullopt.
    std::optional<std::string> get(std::string_view name) override {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    }
    void set(std::string_view name, std::string_view value) override {
        ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
    }
    void unset(std::string_view name) override { ::unsetenv(std::string(name).c_str()); }
    std::vector<std::string> entries() override {
        std::vector<std::string> all;
        for (char** e = environ; e && *e; ++e) all.emplace_back(*e);
        return all;
    }
    // The live array, not a copy: a later set() or unset() may change or move it.
    char* const* process_block() override { return environ; }
};

// The environment in force and its default; tests install their own.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
ProcessEnvironment process_environment;
Environment* current_environment = &process_environment;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

Environment& environment() { return *current_environment; }
void set_environment(Environment* env) { current_environment = env ? env : &process_environment; }

char host_switch_char() {
    auto value = environment().get("SWITCHAR");
    if (value && !value->empty()) return (*value)[0];
    return '-';
}

std::vector<std::string> split_environment_list(std::string_view list) {
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < list.size(); ++i) {
        char c = list[i];
        // A colon after a lone letter belongs to a drive: C:\bin:D:\lib splits only at the second
        // colon, giving C:\bin and D:\lib. Likewise a:b stays one part.
        bool drive_colon = c == ':' && current.size() == 1 && std::isalpha(static_cast<unsigned char>(current[0]));
        if (c == ';' || (c == ':' && !drive_colon)) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

}  // namespace kivo
