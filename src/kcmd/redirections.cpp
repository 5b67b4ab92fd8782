#include "kcmd/redirections.h"

#include "kcmd/line_parse.h"

namespace kivo {

std::optional<std::vector<Redirection>> take_redirections(std::string& text) {
    std::vector<Redirection> found;
    std::string kept;
    bool quoted = false;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '<' && c != '>')) {
            kept += c;
            ++i;
            continue;
        }
        Redirection r;
        r.input = c == '<';
        ++i;
        if (!r.input && i < text.size() && text[i] == '>') {
            r.append = true;
            ++i;
        }
        while (i < text.size() && is_blank(text[i])) ++i;
        bool name_quoted = false;
        while (i < text.size()) {
            char n = text[i];
            if (n == '"') {
                name_quoted = !name_quoted;
                ++i;
                continue;
            }
            if (!name_quoted && (is_blank(n) || n == '<' || n == '>' || n == '|')) break;
            r.name += n;
            ++i;
        }
        if (r.name.empty()) return std::nullopt;
        while (!kept.empty() && is_blank(kept.back())) kept.pop_back();
        found.push_back(std::move(r));
    }
    text = std::move(kept);
    return found;
}

std::string redirection_target(const std::string& name) {
    std::string base = name;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t stop = base.find_first_of(".:");
    if (equal_folded(base.substr(0, stop), "nul")) return "/dev/null";
    return name;
}

}  // namespace kivo
