/*
 * A map takes the place of the process environment: the constructor installs the object, and
 * lookups, changes and the listing all work on `variables`, which a test may also fill directly.
 */
#pragma once
// An environment held in a map, installed for the lifetime of the object.
#include <map>
#include <string>

#include "platform/environment.h"

namespace kivo::testing {

class FakeEnvironment final : public Environment {
public:
    FakeEnvironment() { set_environment(this); }
    ~FakeEnvironment() override { set_environment(nullptr); }
    std::map<std::string, std::string> variables;

    std::optional<std::string> get(std::string_view name) override {
        auto it = variables.find(std::string(name));
        // A variable set to an empty text is still found; only a missing one gives nullopt.
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view name, std::string_view value) override { variables[std::string(name)] = value; }
    void unset(std::string_view name) override { variables.erase(std::string(name)); }
    std::vector<std::string> entries() override {
        std::vector<std::string> all;
        for (const auto& [name, value] : variables) all.push_back(name + "=" + value);
        return all;
    }
};

}  // namespace kivo::testing
