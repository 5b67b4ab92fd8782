#include "make/archives/tlib_version_list.h"

#include <map>
#include <string>
#include <utility>

#include "make/archives/archive_file.h"
#include "make/archives/log_files.h"
#include "shared/names.h"

namespace kivo {

namespace {

constexpr int CTRL_Z = 0x1A;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A line as written and upper-cased, with runs of blanks squeezed to one
// and blanks at either end removed. Both spellings keep the same offsets:
// names of list files are opened as written, everything else is compared
// upper-cased.
struct ListText {
    std::string written;
    std::string upper;

    explicit ListText(std::string_view text) {
        for (char c : text) {
            if (is_blank(c)) {
                if (!written.empty() && written.back() != ' ') written += ' ';
            } else {
                written += c;
            }
        }
        if (!written.empty() && written.back() == ' ') written.pop_back();
        for (char c : written) upper += fold_case(c);
    }

    ListText(std::string w, std::string u) : written(std::move(w)), upper(std::move(u)) {}

    bool begins(std::string_view prefix) const { return upper.compare(0, prefix.size(), prefix) == 0; }
    ListText from(std::size_t i) const {
        i = std::min(i, written.size());
        return ListText(written.substr(i), upper.substr(i));
    }
    // The written name after a leading `@`, up to a blank.
    std::string list_name() const { return written.substr(1, written.find(' ') - 1); }
};

// The name parts a list line is matched by: base name (8 characters at
// most) and extension (3 at most), upper-cased.
struct NameParts {
    std::string base;
    std::string extension;

    explicit NameParts(std::string_view path) {
        std::string_view file = file_part(path);
        std::string_view stem = file.substr(0, file.find('.'));
        for (char c : stem.substr(0, 8)) base += fold_case(c);
        std::size_t dot = file.rfind('.');
        if (dot != std::string_view::npos)
            for (char c : file.substr(dot + 1, 3)) extension += fold_case(c);
    }

    // In how many of the 3 positions the extensions agree.
    int agreement(const NameParts& other) const {
        int score = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            char a = i < extension.size() ? extension[i] : '\0';
            char b = i < other.extension.size() ? other.extension[i] : '\0';
            if (a == b) ++score;
        }
        return score;
    }
};

struct Best {
    bool found = false;
    int score = -1;
    std::string version_text;

    // Later lines win ties, so a whole nested file counts as the lines it
    // holds at the place it is named.
    void offer(int s, const std::string& text) {
        if (s < score) return;
        found = true;
        score = s;
        version_text = text;
    }
};

class Resolver {
public:
    explicit Resolver(std::string_view library_path) : library_(library_path) {}

    // `level` list files are open around this text.
    std::optional<TlibVersion> wanted(const ListText& text, int level) {
        if (!text.begins("@")) return parse_tlib_version(text.upper);
        if (level == TLIB_LIST_DEPTH) return std::nullopt;
        std::optional<Best> best = read_list(text.list_name(), level + 1);
        if (!best || !best->found) return std::nullopt;
        return wanted(ListText(best->version_text), level + 1);
    }

private:
    NameParts library_;
    // A list file gives the same answer at the same depth, so it is read
    // once there however often it is named.
    std::map<std::pair<std::string, int>, std::optional<Best>> seen_;

    std::optional<Best> read_list(const std::string& name, int level) {
        auto key = std::make_pair(name, level);
        if (auto it = seen_.find(key); it != seen_.end()) return it->second;
        std::optional<Best> best = read_lines(name, level);
        seen_[key] = best;
        return best;
    }

    std::optional<Best> read_lines(const std::string& name, int level) {
        std::optional<ArchiveFile> file = ArchiveFile::open(name);
        if (!file) return std::nullopt;
        Best best;
        bool first = true, script = false;
        std::string raw;
        while (next_line(*file, raw)) {
            ListText line(raw);
            if (first) {
                first = false;
                script =
                    (line.begins("REM ") && line.upper.size() > 4 && line.upper[4] >= 'A' && line.upper[4] <= 'Z') ||
                    line.begins("TLIB P ");
            }
            if (line.begins("!")) continue;
            if (script) {
                std::optional<ListText> rest = script_line(line);
                if (!rest) continue;
                line = std::move(*rest);
            }
            if (line.begins("@")) {
                if (level == TLIB_LIST_DEPTH) return std::nullopt;
                std::optional<Best> inner = read_list(line.list_name(), level + 1);
                if (!inner) return std::nullopt;
                if (inner->found) best.offer(inner->score, inner->version_text);
                continue;
            }
            if (!line.begins(library_.base)) continue;
            std::size_t blank = line.upper.find(' ');
            NameParts named(std::string_view(line.upper).substr(0, blank));
            if (named.base != library_.base) continue;
            best.offer(library_.agreement(named),
                       blank == std::string::npos ? std::string() : line.written.substr(blank + 1));
        }
        return best;
    }

    // In a command script only `TLIB P word R rest` lines count, as `rest`.
    static std::optional<ListText> script_line(const ListText& line) {
        if (line.begins("REM") || !line.begins("TLIB P ")) return std::nullopt;
        std::size_t blank = line.upper.find(' ', 7);
        if (blank == std::string::npos || line.upper.compare(blank, 3, " R ") != 0) return std::nullopt;
        return line.from(blank + 3);
    }

    // A text line: ended by LF (a CR before it dropped), the file by its
    // end or a Ctrl-Z.
    static bool next_line(ArchiveFile& file, std::string& out) {
        out.clear();
        int c = file.next();
        if (c < 0 || c == CTRL_Z) return false;
        while (c >= 0 && c != '\n' && c != CTRL_Z) {
            out += static_cast<char>(c);
            c = file.next();
        }
        if (c == CTRL_Z) file.set_position(file.position() - 1);
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }
};

}  // namespace

std::optional<TlibVersion> tlib_wanted_version(std::string_view text, std::string_view library_path) {
    return Resolver(library_path).wanted(ListText(text), 0);
}

}  // namespace kivo
