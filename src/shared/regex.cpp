#include "shared/regex.h"

#include <cstring>
#include <unordered_map>

#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"

namespace kivo {

RegexState& regex_state() { return shared_run().regex; }

namespace {

constexpr unsigned char op_byte(RegexOp op) { return static_cast<unsigned char>(op); }

// Room for the program's final END is always kept.
constexpr std::size_t PROGRAM_LIMIT = REGEX_PROGRAM_SIZE - 1;

constexpr const char* MSG_NO_PREVIOUS = "No previous regular expression";
constexpr const char* MSG_TOO_MANY_GROUPS = "Too many \\(\\) pairs";
constexpr const char* MSG_NULL_GROUP = "Null pattern inside \\(\\)";
constexpr const char* MSG_UNMATCHED_CLOSE = "Unmatched \\)";
constexpr const char* MSG_CYCLICAL = "Cyclical reference";
constexpr const char* MSG_UNDETERMINED = "Undetermined reference";
constexpr const char* MSG_MISSING_BRACKET = "Missing ]";
constexpr const char* MSG_EMPTY_CLOSURE = "Empty closure";
constexpr const char* MSG_ILLEGAL_CLOSURE = "Illegal closure";
constexpr const char* MSG_UNMATCHED_OPEN = "Unmatched \\(";
// The program has a fixed size; a pattern that does not fit is refused
// rather than cut short.
constexpr const char* MSG_TOO_LONG = "Regular expression too long";

constexpr int INTERNAL_BAD_CLOSURE = 7;
constexpr int INTERNAL_BAD_OPERATION = 8;

unsigned char control_escape(unsigned char c) {
    switch (c) {
        case 'b': return 8;
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        default: return c;
    }
}

bool class_has(const unsigned char* bits, unsigned char c) { return (bits[c >> 3] >> (c & 7)) & 1; }

class Compiler {
public:
    Compiler(RegexProgram& program, std::string_view pattern)
        : prog_(program.data()), pattern_(pattern), escape_(static_cast<unsigned char>(shared_settings().regex_char)) {}

    const char* compile() {
        const std::size_t size = pattern_.size();
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char c = at(i);
            const char* message = nullptr;
            if (c == escape_) {
                if (i + 1 == size) {
                    message = emit_char(c);
                } else {
                    message = escaped(at(++i));
                }
            } else if (c == '^' && i == 0) {
                message = emit_simple(RegexOp::BOL);
            } else if (c == '$' && i + 1 == size) {
                message = emit_simple(RegexOp::EOL);
            } else if (c == '.') {
                message = emit_simple(RegexOp::ANY);
            } else if (c == '[') {
                message = char_class(i);
            } else if (c == '*' || c == '+') {
                message = closure(i, c == '+');
            } else {
                message = emit_char(c);
            }
            if (message) return message;
        }
        if (open_count_ > 0) return MSG_UNMATCHED_OPEN;
        prog_[pc_] = op_byte(RegexOp::END);
        return nullptr;
    }

private:
    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(pattern_[i]); }

    bool fits(std::size_t bytes) const { return pc_ + bytes <= PROGRAM_LIMIT; }

    void begin_element(RegexOp op) {
        last_start_ = pc_;
        last_op_ = op;
        has_last_ = true;
        prog_[pc_++] = op_byte(op);
    }

    const char* emit_simple(RegexOp op) {
        if (!fits(1)) return MSG_TOO_LONG;
        begin_element(op);
        return nullptr;
    }

    const char* emit_with_operand(RegexOp op, unsigned char operand) {
        if (!fits(2)) return MSG_TOO_LONG;
        begin_element(op);
        prog_[pc_++] = operand;
        return nullptr;
    }

    const char* emit_char(unsigned char c) { return emit_with_operand(RegexOp::CHAR, c); }

    const char* escaped(unsigned char c) {
        if (c == '(') {
            if (next_group_ >= REGEX_GROUPS) return MSG_TOO_MANY_GROUPS;
            const int n = next_group_++;
            if (const char* message = emit_with_operand(RegexOp::GROUP_START, static_cast<unsigned char>(n)))
                return message;
            open_groups_[open_count_++] = n;
            return nullptr;
        }
        if (c == ')') {
            if (has_last_ && last_op_ == RegexOp::GROUP_START) return MSG_NULL_GROUP;
            if (open_count_ == 0) return MSG_UNMATCHED_CLOSE;
            const int n = open_groups_[open_count_ - 1];
            if (const char* message = emit_with_operand(RegexOp::GROUP_END, static_cast<unsigned char>(n)))
                return message;
            --open_count_;
            return nullptr;
        }
        if (c >= '1' && c <= '9') {
            const int n = c - '0';
            if (open_count_ > 0 && open_groups_[open_count_ - 1] == n) return MSG_CYCLICAL;
            if (n >= next_group_) return MSG_UNDETERMINED;
            return emit_with_operand(RegexOp::BACKREF, static_cast<unsigned char>(n));
        }
        return emit_char(control_escape(c));
    }

    void class_add(unsigned char c) { class_bits_[c >> 3] |= static_cast<unsigned char>(1u << (c & 7)); }

    // `i` is at the '['; on success it is left at the closing ']'.
    const char* char_class(std::size_t& i) {
        const std::size_t size = pattern_.size();
        std::size_t j = i + 1;
        RegexOp op = RegexOp::CLASS;
        if (j < size && at(j) == '^') {
            op = RegexOp::NCLASS;
            ++j;
        }
        if (j < size && at(j) == '-') class_add(at(j++));
        if (j < size && at(j) == ']') class_add(at(j++));
        while (j < size && at(j) != ']') {
            const unsigned char c = at(j);
            if (c == '-' && j + 1 < size && at(j + 1) != ']') {
                // The character before the '-' is already a member.
                const unsigned first = at(j - 1) + 1u;
                const unsigned last = at(j + 1);
                for (unsigned code = first; code <= last; ++code) class_add(static_cast<unsigned char>(code));
                j += 2;
            } else if (c == escape_ && j + 1 < size) {
                class_add(control_escape(at(j + 1)));
                j += 2;
            } else {
                class_add(c);
                ++j;
            }
        }
        if (j >= size) return MSG_MISSING_BRACKET;
        if (!fits(1 + REGEX_CLASS_BYTES)) return MSG_TOO_LONG;
        begin_element(op);
        std::memcpy(prog_ + pc_, class_bits_.data(), REGEX_CLASS_BYTES);
        pc_ += REGEX_CLASS_BYTES;
        class_bits_.fill(0);
        i = j;
        return nullptr;
    }

    const char* closure(std::size_t i, bool at_least_once) {
        if (i == 0 || !has_last_) return MSG_EMPTY_CLOSURE;
        switch (last_op_) {
            case RegexOp::CLOSURE: return nullptr;  // a** is a*, a+* is a+
            case RegexOp::CHAR:
            case RegexOp::ANY:
            case RegexOp::CLASS:
            case RegexOp::NCLASS: break;
            default: return MSG_ILLEGAL_CLOSURE;
        }
        const std::size_t length = pc_ - last_start_;
        if (!fits(2 + (at_least_once ? length : 0))) return MSG_TOO_LONG;
        if (at_least_once) {
            std::memcpy(prog_ + pc_, prog_ + last_start_, length);
            last_start_ = pc_;
            pc_ += length;
        }
        std::memmove(prog_ + last_start_ + 1, prog_ + last_start_, length);
        prog_[last_start_] = op_byte(RegexOp::CLOSURE);
        pc_ += 1;
        prog_[pc_++] = op_byte(RegexOp::END);
        last_op_ = RegexOp::CLOSURE;
        return nullptr;
    }

    unsigned char* prog_;
    std::string_view pattern_;
    unsigned char escape_;
    std::size_t pc_ = 0;
    std::size_t last_start_ = 0;
    RegexOp last_op_ = RegexOp::END;
    bool has_last_ = false;
    int next_group_ = 1;
    std::array<int, REGEX_GROUPS> open_groups_{};
    int open_count_ = 0;
    std::array<unsigned char, REGEX_CLASS_BYTES> class_bits_{};  // class being built
};

// Runs the program against one text. Recursion happens only at a CLOSURE
// and always moves to a later part of the program, so its depth is bounded
// by the program's size, never by the text's length.
class Matcher {
public:
    Matcher(const RegexProgram& program, RegexMatch& groups, std::string_view text)
        : groups_(groups), prog_(program.data()), text_(text), remember_failures_(scan_program()) {}

    bool run(std::size_t pc, std::size_t pos, std::size_t& end) {
        for (;;) {
            const RegexOp op = static_cast<RegexOp>(fetch(pc, 0));
            switch (op) {
                case RegexOp::END: end = pos; return true;
                case RegexOp::CHAR:
                case RegexOp::ANY:
                case RegexOp::CLASS:
                case RegexOp::NCLASS:
                    if (pos >= text_.size() || !element_matches(pc, at(pos))) return false;
                    ++pos;
                    pc += element_length(op);
                    break;
                case RegexOp::BOL:
                    if (pos != 0) return false;
                    pc += 1;
                    break;
                case RegexOp::EOL:
                    if (pos != text_.size()) return false;
                    pc += 1;
                    break;
                case RegexOp::GROUP_START: {
                    const int n = group_operand(pc);
                    groups_.start[n] = pos;
                    // Until the group closes on this path it has no text, also
                    // for a reference from inside it.
                    groups_.end[n] = REGEX_UNSET;
                    pc += 2;
                    break;
                }
                case RegexOp::GROUP_END:
                    groups_.end[group_operand(pc)] = pos;
                    pc += 2;
                    break;
                case RegexOp::BACKREF: {
                    const int n = group_operand(pc);
                    const std::size_t start = groups_.start[n];
                    const std::size_t stop = groups_.end[n];
                    if (start != REGEX_UNSET && stop != REGEX_UNSET && stop > start) {
                        const std::size_t length = stop - start;
                        if (text_.size() - pos < length) return false;
                        if (text_.compare(pos, length, text_.substr(start, length)) != 0) return false;
                        pos += length;
                    }
                    pc += 2;
                    break;
                }
                case RegexOp::CLOSURE: return closure(pc, pos, end);
                default: report_fatal("Internal error %d", INTERNAL_BAD_OPERATION);
            }
        }
    }

    // Where repetitions of the closure element at `element` starting at
    // `pos` end.
    std::size_t reach(std::size_t element, std::size_t pos) const {
        if (static_cast<RegexOp>(prog_[element]) == RegexOp::ANY) return text_.size();
        while (pos < text_.size() && element_matches(element, at(pos))) ++pos;
        return pos;
    }

private:
    unsigned char at(std::size_t pos) const { return static_cast<unsigned char>(text_[pos]); }

    // A program byte; a program that runs off its buffer is malformed.
    unsigned char fetch(std::size_t pc, std::size_t offset) const {
        if (pc + offset >= REGEX_PROGRAM_SIZE) report_fatal("Internal error %d", INTERNAL_BAD_OPERATION);
        return prog_[pc + offset];
    }

    int group_operand(std::size_t pc) const {
        const unsigned char n = fetch(pc, 1);
        if (n >= REGEX_GROUPS) report_fatal("Internal error %d", INTERNAL_BAD_OPERATION);
        return n;
    }

    static std::size_t element_length(RegexOp op) {
        switch (op) {
            case RegexOp::CHAR: return 2;
            case RegexOp::ANY: return 1;
            default: return 1 + REGEX_CLASS_BYTES;
        }
    }

    // `pc` is at a CHAR, ANY, CLASS or NCLASS.
    bool element_matches(std::size_t pc, unsigned char c) const {
        switch (static_cast<RegexOp>(prog_[pc])) {
            case RegexOp::CHAR: return fetch(pc, 1) == c;
            case RegexOp::ANY: return true;
            case RegexOp::CLASS: return class_has(bitmap(pc), c);
            default: return !class_has(bitmap(pc), c);
        }
    }

    const unsigned char* bitmap(std::size_t pc) const {
        fetch(pc, REGEX_CLASS_BYTES);  // bounds check of the whole operand
        return prog_ + pc + 1;
    }

    bool closure(std::size_t pc, std::size_t pos, std::size_t& end) {
        const std::size_t element = pc + 1;
        const RegexOp op = static_cast<RegexOp>(fetch(element, 0));
        if (op != RegexOp::CHAR && op != RegexOp::ANY && op != RegexOp::CLASS && op != RegexOp::NCLASS)
            report_fatal("Internal error %d", INTERNAL_BAD_CLOSURE);
        const std::size_t terminator = element + element_length(op);
        if (fetch(terminator, 0) != op_byte(RegexOp::END)) report_fatal("Internal error %d", INTERNAL_BAD_CLOSURE);
        const std::size_t rest = terminator + 1;

        // Every character from `run_from` to `run_end` repeats the element,
        // so a start among them reaches `run_end` without a second scan.
        Memo& memo = memos_[pc];
        if (memo.run_from == REGEX_UNSET || pos > memo.run_end) {
            memo = Memo{pos, reach(element, pos), REGEX_UNSET};
        } else if (pos < memo.run_from) {
            // Scan only up to the run already known.
            std::size_t q = pos;
            while (q < memo.run_from && element_matches(element, at(q))) ++q;
            if (q == memo.run_from)
                memo.run_from = pos;
            else
                memo = Memo{pos, q, REGEX_UNSET};
        }
        const std::size_t farthest = memo.run_end;
        std::size_t untried = farthest + 1;
        const GroupSpans groups = referenced_spans(pc);
        if (remember_failures_ && memo.failed_from != REGEX_UNSET && memo.groups == groups) {
            if (memo.failed_from <= pos) return false;
            untried = memo.failed_from;
        }
        for (std::size_t q = untried; q-- > pos;)
            if (run(rest, q, end)) return true;
        memo.failed_from = pos;
        memo.groups = groups;
        return false;
    }

    // Closures following closures try the rest of the program at the same
    // positions again and again, exponentially often. Whether the rest
    // matches from a position depends on nothing else but the groups that
    // back references will read (a group opened after this point is set
    // again before it is read), so once a closure failed from
    // `failed_from` with those groups as they are now, every position from
    // there to the end of its run is known to fail, and an earlier start in
    // the same run needs to try only the ones before it.
    using GroupSpans = std::array<std::size_t, 2 * REGEX_GROUPS>;
    struct Memo {
        std::size_t run_from = REGEX_UNSET;
        std::size_t run_end = REGEX_UNSET;
        std::size_t failed_from = REGEX_UNSET;
        GroupSpans groups{};
    };

    // What back references will read of the groups before `pc`: the start
    // of a group opened before it, the end of one also closed before it (a
    // group still open is closed again before anything reads it).
    GroupSpans referenced_spans(std::size_t pc) const {
        GroupSpans spans{};
        if (referenced_groups_ == 0) return spans;
        for (int n = 0; n < REGEX_GROUPS; ++n) {
            if (!(referenced_groups_ & (1u << n))) continue;
            if (group_opened_at_[n] < pc) spans[2 * n] = groups_.start[n];
            if (group_closed_at_[n] < pc) spans[2 * n + 1] = groups_.end[n];
        }
        return spans;
    }

    // Notes the groups that back references read; false for a program this
    // matcher does not understand (the run reports it), where nothing is
    // to be remembered.
    bool scan_program() {
        for (std::size_t pc = 0; pc < REGEX_PROGRAM_SIZE;) {
            switch (static_cast<RegexOp>(prog_[pc])) {
                case RegexOp::END: return true;
                case RegexOp::BACKREF:
                    if (pc + 1 >= REGEX_PROGRAM_SIZE || prog_[pc + 1] >= REGEX_GROUPS) return false;
                    referenced_groups_ |= 1u << prog_[pc + 1];
                    pc += 2;
                    break;
                case RegexOp::CLOSURE:
                    // The element and the END that close it.
                    if (pc + 1 >= REGEX_PROGRAM_SIZE) return false;
                    pc += 1 + closure_element_length(prog_[pc + 1]) + 1;
                    break;
                case RegexOp::CHAR:
                case RegexOp::ANY:
                case RegexOp::CLASS:
                case RegexOp::NCLASS: pc += element_length(static_cast<RegexOp>(prog_[pc])); break;
                case RegexOp::GROUP_START:
                    if (pc + 1 >= REGEX_PROGRAM_SIZE || prog_[pc + 1] >= REGEX_GROUPS) return false;
                    group_opened_at_[prog_[pc + 1]] = pc;
                    pc += 2;
                    break;
                case RegexOp::GROUP_END:
                    if (pc + 1 >= REGEX_PROGRAM_SIZE || prog_[pc + 1] >= REGEX_GROUPS) return false;
                    group_closed_at_[prog_[pc + 1]] = pc;
                    pc += 2;
                    break;
                case RegexOp::BOL:
                case RegexOp::EOL: pc += 1; break;
                default: return false;
            }
        }
        return false;
    }
    static std::size_t closure_element_length(unsigned char op) {
        switch (static_cast<RegexOp>(op)) {
            case RegexOp::CHAR:
            case RegexOp::ANY:
            case RegexOp::CLASS:
            case RegexOp::NCLASS: return element_length(static_cast<RegexOp>(op));
            default: return REGEX_PROGRAM_SIZE;  // malformed: ends the scan
        }
    }

    RegexMatch& groups_;
    const unsigned char* prog_;
    std::string_view text_;
    unsigned referenced_groups_ = 0;  // bit n: a back reference reads group n
    // Program positions of each group's start and end.
    std::array<std::size_t, REGEX_GROUPS> group_opened_at_{};
    std::array<std::size_t, REGEX_GROUPS> group_closed_at_{};
    bool remember_failures_;
    std::unordered_map<std::size_t, Memo> memos_;  // by the closure's position
};

}  // namespace

RegexCompilation regex_compile(std::string_view pattern) {
    RegexState& state = regex_state();
    if (pattern.empty()) {
        if (state.previous) return RegexCompilation{*state.previous, nullptr};
        return RegexCompilation{Regex{}, MSG_NO_PREVIOUS};
    }
    state.previous.reset();
    RegexProgram program{};
    if (const char* message = Compiler(program, pattern).compile()) return RegexCompilation{Regex{}, message};
    state.previous = Regex(program);
    return RegexCompilation{*state.previous, nullptr};
}

std::optional<RegexMatch> Regex::match(std::string_view text) const {
    const unsigned char first = program_[0];
    if (first == op_byte(RegexOp::END)) return std::nullopt;

    RegexMatch groups;
    Matcher matcher(program_, groups, text);
    std::size_t end = 0;
    if (first == op_byte(RegexOp::BOL)) {
        if (!matcher.run(0, 0, end)) return std::nullopt;
        groups.start[0] = 0;
        groups.end[0] = end;
        return groups;
    }

    const bool literal_start = first == op_byte(RegexOp::CHAR);
    const bool closure_start = first == op_byte(RegexOp::CLOSURE);
    const char literal = static_cast<char>(program_[1]);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (literal_start) {
            pos = text.find(literal, pos);
            if (pos == std::string_view::npos) break;
        }
        if (matcher.run(0, pos, end)) {
            groups.start[0] = pos;
            groups.end[0] = end;
            return groups;
        }
        // What follows a leading closure depends only on where it starts, and
        // a failed try from `pos` has tried it at every position up to the
        // closure's reach; a try from any of them would repeat that work.
        if (closure_start) pos = matcher.reach(1, pos);
    }
    return std::nullopt;
}

std::optional<RegexGroup> RegexMatch::group(int n) const {
    if (n < 0 || n >= REGEX_GROUPS) return std::nullopt;
    const std::size_t first = start[n];
    const std::size_t last = end[n];
    if (first == REGEX_UNSET || last == REGEX_UNSET || last < first) return std::nullopt;
    return RegexGroup{first, last};
}

std::string_view RegexMatch::group_text(std::string_view text, int n) const {
    const std::optional<RegexGroup> found = group(n);
    if (!found || found->end > text.size()) return {};
    return text.substr(found->start, found->end - found->start);
}

}  // namespace kivo
