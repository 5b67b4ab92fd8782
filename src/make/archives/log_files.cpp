#include "make/archives/log_files.h"

#include "make/core/messages.h"
#include "shared/expand.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

namespace {

const LogFileEntry* newest_with_key(const std::vector<LogFileEntry>& entries, std::string_view key) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (names_equal(it->key, key)) return &*it;
    return nullptr;
}

// A word after the `(` ends at white space or at the `)` that closes the
// entry, so `(get) .h_v(get)` cannot run into the next entry.
std::size_t word_end(std::string_view text, std::size_t i) {
    while (i < text.size() && !is_white(text[i]) && text[i] != ')') ++i;
    return i;
}

std::size_t skip_white(std::string_view text, std::size_t i) {
    while (i < text.size() && is_white(text[i])) ++i;
    return i;
}

// `-r 1.2` is kept as `-r1.2`; a value beginning with `"` runs through
// the closing `"`.
std::size_t read_pvcs_option(std::string_view text, std::size_t i, std::string& option) {
    option = text.substr(i, 1);  // the `-`
    ++i;
    // A lone `-` has no letter: the `)` after it still closes the entry.
    if (i == text.size() || is_white(text[i]) || text[i] == ')') return i;
    option += text[i++];
    i = skip_white(text, i);
    if (i < text.size() && text[i] == '"') {
        std::size_t close = text.find('"', i + 1);
        std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        option += text.substr(i, end - i);
        return end;
    }
    std::size_t end = word_end(text, i);
    option += text.substr(i, end - i);
    return end;
}

// Reads what follows the `(` of an entry; returns where the entry ends.
std::size_t read_inside(std::string_view text, std::size_t i, LogFileForm form, LogFileEntry& entry) {
    i = word_end(text, i);  // the first word means nothing here
    if (form == LogFileForm::pvcs) {
        while (i < text.size() && text[i] != '-' && text[i] != ')') ++i;
        if (i < text.size() && text[i] == '-') {
            std::string option;
            i = read_pvcs_option(text, i, option);
            entry.rev_option = std::move(option);
        }
    } else {
        i = skip_white(text, i);
        std::size_t end = word_end(text, i);
        entry.rev_option = end > i ? std::string(text.substr(i, end - i)) : std::string("*");
        i = end;
    }
    // Further words of the entry would otherwise be read as the key of the
    // next one.
    while (i < text.size() && text[i] != ')') ++i;
    return i;
}

}  // namespace

std::string_view file_part(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

const LogFileEntry* LogFileList::find(std::string_view path) const {
    if (const LogFileEntry* entry = newest_with_key(names, path)) return entry;
    std::string_view file = file_part(path);
    if (const LogFileEntry* entry = newest_with_key(names, file)) return entry;
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    return newest_with_key(suffixes, file.substr(dot));
}

void declare_log_files(LogFileList& list, std::string_view text, LogFileForm form, const char* special_target) {
    if (skip_white(text, 0) == text.size()) {
        list = LogFileList{};
        return;
    }
    std::string expanded = expand_text(text);
    std::string_view rest = expanded;
    std::size_t i = 0;
    for (;;) {
        while (i < rest.size() && (is_white(rest[i]) || rest[i] == ')')) ++i;
        if (i == rest.size()) break;
        std::size_t open = rest.find('(', i);
        if (open == std::string_view::npos) {
            std::string entry_text(rest.substr(i));
            make_fatal("Incomplete %s entry `%s'", special_target, entry_text.c_str());
        }
        LogFileEntry entry;
        std::size_t key_end = open;
        // A blank before the `(` is not part of the name.
        while (key_end > i && is_white(rest[key_end - 1])) --key_end;
        entry.key = rest.substr(i, key_end - i);
        i = read_inside(rest, open + 1, form, entry);
        bool suffix = !entry.key.empty() && entry.key[0] == '.';
        (suffix ? list.suffixes : list.names).push_back(std::move(entry));
        list.enabled = true;
    }
}

}  // namespace kivo
