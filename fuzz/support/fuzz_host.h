#pragma once
// What every fuzz target needs: process exit turned into an exception, so
// that a fatal report ends one input instead of the fuzzer, an empty
// environment, and the input split into its parts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "shared/report.h"

namespace kivo::fuzzing {

// The largest text one expansion may produce in a fuzz run.
inline constexpr std::size_t FUZZ_EXPANSION_LIMIT = std::size_t(4) << 20;

struct Exited {
    int status;
};

[[noreturn]] inline void throw_exit(int status) { throw Exited{status}; }

// The process environment is outside the input; keep it empty so a run
// depends on the input alone.
class EmptyEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view) override { return std::nullopt; }
    void set(std::string_view, std::string_view) override {}
    void unset(std::string_view) override {}
    std::vector<std::string> entries() override { return {}; }
};

// Passes reports on to the program's reporter, but ends the input after
// many warnings: macros that refer to each other several times warn once
// for every recursive reference, exponentially often, as they must, and
// that would only hide the next finding.
class WarningCap final : public Reporter {
public:
    static constexpr int MAX_WARNINGS = 2000;
    explicit WarningCap(Reporter& inner) : inner_(inner) {}
    void start_input() { warnings_ = 0; }
    void warning(const std::string& message) override {
        if (++warnings_ > MAX_WARNINGS) throw Exited{0};
        inner_.warning(message);
    }
    [[noreturn]] void fatal(const std::string& message) override { inner_.fatal(message); }

private:
    Reporter& inner_;
    int warnings_ = 0;
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text up to the first line feed, and the rest after it.
inline std::pair<std::string_view, std::string_view> split_first_line(std::string_view text) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return {text, {}};
    return {text.substr(0, nl), text.substr(nl + 1)};
}

}  // namespace kivo::fuzzing
