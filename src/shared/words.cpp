/*
 * Splits text into words or comma-separated fields. The word splitter writes terminators into the
 * caller's buffer and keeps its place in the current run, so starting a new text suspends the
 * unfinished one until the new one runs out.
 */
#include "shared/words.h"

#include "shared/report.h"
#include "shared/shared_run.h"

namespace kivo {

WordSplitterState& word_splitter_state() { return shared_run().words; }

char* word_splitter(char* text) {
    WordSplitterState& s = word_splitter_state();
    if (text) {
        if (s.saved.size() >= WORD_SPLITTER_DEPTH) report_fatal("Internal error %d", 1);
        // Saved even when null: finishing the outermost text then restores null, and further calls
        // just return nullptr.
        s.saved.push_back(s.current);
        s.current = text;
    }
    if (!s.current) return nullptr;
    char* p = s.current;
    while (*p && is_white(*p)) ++p;
    if (!*p) {
        if (!s.saved.empty()) {
            s.current = s.saved.back();
            s.saved.pop_back();
            return nullptr;
        }
        s.current = p;
        report_fatal("Internal error %d", 2);
    }
    char* word = p;
    while (*p && !is_white(*p)) ++p;
    if (*p) *p++ = '\0';
    s.current = p;
    return word;
}

std::vector<std::string> comma_fields(std::string_view text) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // `a\,b,c` gives "a,b" and "c"; a backslash before anything else stays.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            fields.back() += ',';
            ++i;
        } else if (text[i] == ',') {
            fields.emplace_back();
        } else {
            fields.back() += text[i];
        }
    }
    return fields;
}

}  // namespace kivo
