#pragma once
// A new private directory under /tmp for a test that needs the real disk,
// made exclusively by mkdtemp and removed with everything in it when the
// test ends. Declare it before anything that keeps files open in it.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kivo::testing {

class ScratchDirectory {
public:
    // `label` names the directory's test in its name: /tmp/kivo-<label>-XXXXXX.
    explicit ScratchDirectory(std::string_view label) {
        std::string pattern = "/tmp/kivo-" + std::string(label) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
        dir_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }

private:
    std::string dir_;
};

}  // namespace kivo::testing
