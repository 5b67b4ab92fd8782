#pragma once
// The macro @ holds the file being scanned, so that header paths such as
// "$(@,D)" follow it; the value is put back when the scope ends.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shared/macros.h"

namespace kivo::gendep {

class ScopedAtValue {
public:
    explicit ScopedAtValue(std::string_view value) {
        macro_ = macro_find("@");
        if (!macro_) macro_ = macro_define("@", std::nullopt, MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
        saved_ = std::exchange(macro_->value, std::string(value));
    }
    ~ScopedAtValue() { macro_->value = std::move(saved_); }
    ScopedAtValue(const ScopedAtValue&) = delete;
    ScopedAtValue& operator=(const ScopedAtValue&) = delete;

private:
    Macro* macro_;
    std::optional<std::string> saved_;
};

}  // namespace kivo::gendep
