// The internal commands that work on files and directories.
#include <cstdio>
#include <string>
#include <vector>

#include "kcmd/file_matching.h"
#include "kcmd/internal_commands.h"
#include "kcmd/line_parse.h"
#include "kcmd/messages.h"
#include "kcmd/name_pattern.h"
#include "platform/fs.h"
#include "platform/shell_ops.h"
#include "platform/std_handles.h"
#include "platform/wildcard.h"

namespace kivo {
namespace {

// DOS switches such as /y or /-y; they change nothing here.
bool is_switch_word(const std::string& word) {
    // `/y` and `/-y` both leave `y`. Exactly one letter must remain, so `/`, `/-` and `/tmp` stay
    // ordinary words.
    std::string_view w = word;
    if (w.size() < 2 || w[0] != '/') return false;
    w.remove_prefix(w[1] == '-' ? 2 : 1);
    return w.size() == 1 && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= 'A' && w[0] <= 'Z'));
}

std::vector<std::string> words_without_switches(std::string_view rest) {
    std::vector<std::string> words;
    for (auto& word : split_words(rest, false))
        if (!is_switch_word(word)) words.push_back(std::move(word));
    return words;
}

bool has_wildcard_name(std::string_view given) { return has_wildcards(split_dir_name(given).file); }

// Only an answer that starts with y or Y agrees. An empty line, or no line to read, counts as no.
bool confirm_delete_all() {
    write_standard_error("All files in directory will be deleted!\nAre you sure (Y/N)?");
    auto answer = read_standard_input_line();
    std::string_view text = answer ? trim(*answer) : std::string_view();
    write_standard_error("\n");
    return !text.empty() && (text[0] == 'y' || text[0] == 'Y');
}

void report_copied(int count) {
    // The widest int takes 11 characters and the fixed text 16 more, so 48 holds any count.
    char text[48];
    std::snprintf(text, sizeof text, "%9d file(s) copied\n", count);
    write_standard_output(text);
}

// `a+b`, `a +b`, `a + b` are one source list.
std::vector<std::string> join_plus_words(std::vector<std::string> words) {
    std::vector<std::string> joined;
    for (auto& word : words) {
        // `a + b` arrives as three words: `+` joins `a`, then `b` joins because the list now ends
        // in `+`, giving `a+b`.
        if (!joined.empty() && (word.front() == '+' || joined.back().back() == '+'))
            joined.back() += word;
        else
            joined.push_back(std::move(word));
    }
    return joined;
}

std::vector<std::string> split_plus(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The end of the text counts as a last `+`; start then passes the size and ends the loop.
    // Empty pieces are dropped: `a++b` gives a and b, and a lone `+` gives an empty list.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        if (plus == std::string::npos) plus = text.size();
        if (plus > start) parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    return parts;
}

}  // namespace

void cd_command(std::string_view rest) {
    auto words = split_words(rest, false);
    if (words.empty()) {
        auto here = file_system().current_directory();
        // The dot stands in when the current directory cannot be determined.
        write_standard_output((here ? *here : std::string(".")) + "\n");
        return;
    }
    if (words.size() > 1) {
        say("Too many parameters - " + words[1]);
        return;
    }
    if (!file_system().change_directory(words[0])) say("Invalid directory");
}

void del_command(std::string_view rest) {
    auto words = words_without_switches(rest);
    // A name with blanks in it, such as a marker file below a directory
    // whose name has a blank, is one file when it exists as a whole.
    std::string whole(trim(rest));
    // `del my file.txt` removes the one file `my file.txt` if it exists; otherwise `my` and
    // `file.txt` are handled as two names. Quotes or wildcards rule this out, and a directory of
    // that name does not count.
    if (words.size() > 1 && whole.find('"') == std::string::npos && !has_wildcards(whole)) {
        auto status = file_system().status(whole);
        if (status && !status->is_directory) words = {whole};
    }
    if (words.empty()) {
        say("Required parameter missing");
        return;
    }
    for (const auto& given : words) {
        std::string pattern = given;
        const NameParts parts = split_dir_name(given);
        bool everything = parts.file == "*.*" || parts.file == "*";
        if (!has_wildcards(parts.file) && is_directory(given)) {
            pattern = in_directory(given, "*.*");
            everything = true;
        }
        // A refusal skips this word only; the words after it are still handled.
        if (everything && !confirm_delete_all()) continue;
        auto names = matching_names(pattern, false);
        if (names.empty()) {
            say("File not found");
            continue;
        }
        for (const auto& name : names) {
            auto status = file_system().status(name);
            // The read-only flag is tested first, so remove_file() is not called for such a file.
            // After a failure the next name follows.
            if ((status && status->read_only) || !file_system().remove_file(name)) say("Access denied");
        }
    }
}

void copy_command(std::string_view rest) {
    auto words = join_plus_words(words_without_switches(rest));
    if (words.empty()) {
        say("Required parameter missing");
        return;
    }
    // A `+` list counts as one word by now, so a source list and a destination are all that may
    // remain.
    if (words.size() > 2) {
        say("Too many parameters - " + words[2]);
        return;
    }
    auto parts = split_plus(words[0]);
    std::string dest = words.size() > 1 ? words[1] : std::string();

    // Wildcards, directories and `+` lists name each file they copy.
    bool listed = parts.size() > 1;
    std::vector<std::string> sources;
    for (const auto& part : parts) {
        std::string pattern = part;
        if (!has_wildcard_name(part) && is_directory(part)) {
            pattern = in_directory(part, "*.*");
            listed = true;
        } else if (has_wildcard_name(part)) {
            listed = true;
        }
        auto names = matching_names(pattern, false);
        // A part that matches nothing is reported but does not stop the copy of the others.
        if (names.empty()) say("File not found - " + part);
        sources.insert(sources.end(), names.begin(), names.end());
    }
    if (sources.empty()) {
        report_copied(0);
        return;
    }

    // No destination means the current directory. A trailing slash marks a directory even when
    // nothing of that name exists.
    bool dest_is_directory = dest.empty() || dest.back() == '/' || dest.back() == '\\' || is_directory(dest);
    bool dest_wild = !dest_is_directory && has_wildcard_name(dest);
    // Gives each source its target: the same last component in a directory, a name built from the
    // pattern and the source's own name, or the destination as written. With no destination,
    // `sub/a.txt` goes to `a.txt`.
    auto target_for = [&](const std::string& source) {
        std::string base = split_dir_name(source).file;
        if (dest_is_directory) return in_directory(dest, base);
        if (dest_wild) {
            NameParts d = split_dir_name(dest);
            return d.directory + apply_name_pattern(d.file, base);
        }
        return dest;
    };

    int copied = 0;
    // Several sources become one file when joined with `+`, or when wildcards or a directory meet
    // a plain destination name: in `copy *.txt all` each copy would otherwise go to the same
    // `all`. `copy *.txt sub/` still makes one copy for each file.
    bool concatenate = parts.size() > 1 || (listed && !dest_is_directory && !dest_wild);
    // When only one source was found, the loop below copies it as an ordinary file.
    if (concatenate && sources.size() > 1) {
        // The first source gives the name when the destination is a directory: with a directory
        // sub, `copy a+b sub` writes `sub/a`.
        std::string target = target_for(sources[0]);
        std::string names;
        for (const auto& source : sources) names += source + "\n";
        write_standard_output(names);
        // However many sources went in, one file counts as copied.
        if (concatenate_files(sources, target))
            copied = 1;
        else
            say("File creation error - " + target);
        report_copied(copied);
        return;
    }
    for (const auto& source : sources) {
        std::string target = target_for(source);
        if (listed) write_standard_output(source + "\n");
        // `copy a.txt` without a destination has a.txt as its target too. Such a file is skipped
        // before copy_file() is reached, and not counted.
        if (same_file(source, target)) {
            say("File cannot be copied onto itself");
            continue;
        }
        if (copy_file(source, target))
            ++copied;
        else
            say("File creation error - " + target);
    }
    report_copied(copied);
}

void ren_command(std::string_view rest) {
    auto words = split_words(rest, false);
    if (words.size() < 2) {
        say("Required parameter missing");
        return;
    }
    if (words.size() > 2) {
        say("Too many parameters - " + words[2]);
        return;
    }
    const std::string& to = words[1];
    // The new name may not hold a directory: each file stays in its own, whose path is put in
    // front below.
    if (to.find_first_of("/\\") != std::string::npos) {
        say("Invalid parameter");
        return;
    }
    // A name without wildcards may be a directory; a pattern matches files only. The list is
    // complete before the first rename, so a file is not met again under its new name.
    auto names = matching_names(words[0], !has_wildcard_name(words[0]));
    if (names.empty()) say("Duplicate file name or file not found");
    for (const auto& name : names) {
        NameParts from = split_dir_name(name);
        std::string target = from.directory + (has_wildcards(to) ? apply_name_pattern(to, from.file) : to);
        if (!rename_no_replace(name, target)) say("Duplicate file name or file not found");
    }
}

void type_command(std::string_view rest) {
    auto words = split_words(rest, false);
    if (words.empty()) {
        say("Required parameter missing");
        return;
    }
    for (const auto& given : words) {
        // A plain name goes straight to the read, so a directory named here gets its own message
        // below; a pattern leaves directories out.
        std::vector<std::string> names = has_wildcard_name(given) ? matching_names(given, false) : std::vector{given};
        if (names.empty()) say("File not found - " + given);
        for (const auto& name : names) {
            if (auto text = file_system().read_file(name))
                write_standard_output(*text);
            else
                say((is_directory(name) ? "Access denied - " : "File not found - ") + name);
        }
    }
}

void md_command(std::string_view rest) {
    auto words = split_words(rest, false);
    // Without words the loop below has nothing to do, so no return is needed.
    if (words.empty()) say("Required parameter missing");
    for (const auto& name : words)
        if (!make_directory(name)) say("Unable to create directory");
}

void rd_command(std::string_view rest) {
    auto words = split_words(rest, false);
    if (words.empty()) say("Required parameter missing");
    // A failure does not stop the rest. Names are taken in the order written, so `rd a/b a` can
    // remove a once a/b is gone.
    for (const auto& name : words)
        if (!remove_directory(name)) say("Invalid path, not directory,\nor directory not empty");
}

}  // namespace kivo
