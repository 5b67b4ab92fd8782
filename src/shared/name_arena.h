#pragma once
// Names stored once for the whole run: each text is copied into large
// blocks, followed by a NUL, and never moves or goes away while its arena
// lives. A record keeps a NameText (pointer and length) instead of a
// string of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// A name kept in an arena (or a literal): its text ends in a NUL, so
// c_str() may be handed to printf-style reports.
class NameText {
public:
    constexpr NameText() = default;
    // `stored` must stay where it is for as long as the NameText is used
    // and be followed by a NUL.
    static constexpr NameText of_stored(std::string_view stored) { return NameText(stored); }

    const char* c_str() const { return text_; }
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return text_[i]; }
    std::string_view view() const { return {text_, size_}; }
    operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor): a name reads as text
    std::string str() const { return std::string(view()); }

    friend bool operator==(NameText a, std::string_view b) { return a.view() == b; }
    friend std::string operator+(std::string_view a, NameText b) { return std::string(a).append(b.view()); }
    friend std::string operator+(NameText a, std::string_view b) { return a.str().append(b); }
    friend std::ostream& operator<<(std::ostream& out, NameText name) { return out << name.view(); }

private:
    constexpr explicit NameText(std::string_view stored)
        : text_(stored.data()), size_(static_cast<std::uint32_t>(stored.size())) {}

    const char* text_ = "";
    std::uint32_t size_ = 0;
};

class NameArena {
public:
    NameArena() = default;
    NameArena(const NameArena&) = delete;
    NameArena& operator=(const NameArena&) = delete;
    NameArena(NameArena&&) = default;
    NameArena& operator=(NameArena&&) = default;

    // A copy of `text` that lives as long as the arena.
    NameText store(std::string_view text);

    // Bytes taken from the system so far.
    std::size_t reserved() const { return reserved_; }

private:
    static constexpr std::size_t BLOCK = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace kivo
