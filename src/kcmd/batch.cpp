// Batch files: loading, the line loop, labels.
#include <algorithm>

#include "kcmd/batch_expand.h"
#include "kcmd/interpreter.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/line_parse.h"
#include "kcmd/messages.h"
#include "kcmd/program_start.h"
#include "kcmd/variables.h"
#include "platform/environment.h"
#include "platform/fs.h"

namespace kivo {
namespace {

bool is_file(const std::string& name) {
    auto status = file_system().status(name);
    return status && !status->is_directory;
}

// The file a batch name refers to: as written, else (for a bare name)
// along PATH, each directory's names without regard to case; a name
// without extension as the program search finds it (name.bat).
std::optional<std::string> find_batch(const std::string& name) {
    if (is_file(name) && is_batch_name(name)) return name;
    if (is_batch_name(name) && name.find_first_of("/\\:") == std::string::npos) {
        if (auto path = find_variable("PATH"))
            for (const auto& dir : split_environment_list(*path)) {
                std::string candidate = dir;
                if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
                candidate += name;
                if (is_file(candidate)) return candidate;
            }
    }
    // Reached by names with a path or no extension as well as by those not found above. A program
    // of another kind is refused, so its contents are never read as batch lines.
    ProgramSearch search = find_command_program(name);
    if (search.found.kind != ProgramKind::batch) return std::nullopt;
    return search.found.path;
}

std::string without_quotes(const std::string& word) {
    std::string out;
    for (char c : word)
        if (c != '"') out += c;
    return out;
}

// The label a label line defines: the word after the colon.
std::string_view label_of(std::string_view line) {
    // Blanks around the colon are skipped, so `  : done now` gives `done`. An empty view means
    // that the line defines no label.
    line = trim_left(line);
    if (line.empty() || line[0] != ':') return {};
    line = trim_left(line.substr(1));
    size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return line.substr(0, end);
}

// Runs lines until the frame ends or has none left. Commands steer the loop through the frame: a
// goto changes next, a chained file replaces the lines, and ended stops it. The index moves on
// before the line runs, so a command can set it without the loop stepping past the target.
void run_frame(BatchFrame& frame) {
    KcmdState& state = kcmd_state();
    VariableLookup lookup = [](std::string_view name) { return find_variable(name); };
    while (!frame.ended && frame.next < frame.lines.size()) {
        // Lines are expanded one at a time as they are reached, so a variable set by one line is
        // seen by the next.
        std::string line = expand_batch_line(frame.lines[frame.next++], frame.args, lookup);
        std::string_view text = trim_left(line);
        // Tested after expansion, so a line whose variables all come out empty is skipped.
        if (text.empty() || text[0] == ':') continue;
        // Has to be noted before the loop below removes the `@`.
        bool shown = text[0] != '@';
        while (!text.empty() && (text[0] == '@' || is_blank(text[0]))) text.remove_prefix(1);
        if (text.empty()) continue;
        if (shown && state.echo_on) write_standard_output(std::string(text) + "\n");
        run_command(text, &frame);
        if (frame.chain) {
            auto words = std::move(*frame.chain);
            // Cleared before loading, or the same request would be carried out again after the
            // next line.
            frame.chain.reset();
            // The new file takes over this frame and starts at its first line. The nesting count
            // doesn't grow, and the old file is not resumed, even when loading fails.
            if (!load_batch(frame, std::move(words))) {
                say("Bad command or file name");
                state.error_level = 1;
                frame.ended = true;
            }
        }
    }
}

}  // namespace

BatchFrame::~BatchFrame() {
    while (!redirections.empty()) redirections.pop_back();
}

std::vector<std::string> batch_lines(std::string_view text) {
    // Ctrl-Z is the DOS end-of-file character; what follows it is not read.
    size_t stop = text.find('\x1a');
    if (stop != std::string_view::npos) text = text.substr(0, stop);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts, while a final newline adds no empty line:
        // `a\r\nb` gives `a` and `b`, and `a\n` gives just `a`.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

bool load_batch(BatchFrame& frame, std::vector<std::string> words) {
    if (words.empty()) return false;
    auto file = find_batch(without_quotes(words[0]));
    if (!file) return false;
    auto text = file_system().read_file(*file);
    if (!text) return false;
    // The frame is changed only once the text is in hand, so a failed load leaves it as it was.
    // Argument 0 keeps the word as typed, quotes included.
    frame.args = std::move(words);
    frame.lines = batch_lines(*text);
    frame.next = 0;
    frame.ended = false;
    return true;
}

void go_to(BatchFrame& frame, std::string_view label) {
    label = trim_left(label);
    while (!label.empty() && label[0] == ':') label.remove_prefix(1);
    size_t end = 0;
    while (end < label.size() && !is_blank(label[end])) ++end;
    label = label.substr(0, end);
    // Searches from the top whatever line is running, so jumps go backwards as well as forwards,
    // and the first of two equal labels wins.
    for (size_t i = 0; i < frame.lines.size(); ++i) {
        std::string_view defined = label_of(frame.lines[i]);
        if (!label.empty() && equal_folded(defined, label)) {
            // May equal the number of lines when the label is the last one; the line loop then
            // simply finishes.
            frame.next = i + 1;
            return;
        }
    }
    say("Label not found");
    frame.ended = true;
}

void run_batch_file(std::vector<std::string> words) {
    KcmdState& state = kcmd_state();
    // Counts batch files that are waiting for an inner one to return, so the limit bounds
    // recursion; chained files don't add to it.
    if (state.nesting >= MAX_NESTING) {
        say("Batch files nested too deeply");
        state.error_level = 1;
        return;
    }
    BatchFrame frame;
    if (!load_batch(frame, std::move(words))) {
        say("Bad command or file name");
        state.error_level = 1;
        return;
    }
    ++state.nesting;
    run_frame(frame);
    --state.nesting;
}

}  // namespace kivo
