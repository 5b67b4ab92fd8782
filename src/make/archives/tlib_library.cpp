/*
 * Scans a library once, front to back, for the entry that fits a wanted version and returns that
 * entry's date as a time. RecordReader cuts the file into records and skips stored text by count,
 * so stored lines that look like entries are not taken for them. LibraryScan acts on the records
 * that begin with a dot and keeps the last two entries it took. Both move the one position of the
 * ArchiveFile, so the order of reads matters.
 */
#include "make/archives/tlib_library.h"

#include <string>

#include "make/archives/archive_file.h"

namespace kivo {

namespace {

// A longer text line is still read to its end, but the characters past this count are dropped.
constexpr std::size_t LINE_KEPT = 255;
constexpr int CTRL_Z = 0x1A;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class Read { record, end, damaged };

// The three record forms: text lines (ended by CR), length-prefixed
// records, and records ended by a delimiter (set by `.B`).
class RecordReader {
public:
    explicit RecordReader(ArchiveFile& file) : file_(file) {}

    // A last line without CR still counts as a record. After a Ctrl-Z data_ended_ makes later
    // reads in all three forms return end.
    Read text_line(std::string& out) {
        out.clear();
        if (data_ended_) return Read::end;
        bool got = false;
        for (;;) {
            int c = file_.next();
            if (c < 0) return got ? Read::record : Read::end;
            if (c == CTRL_Z) {
                data_ended_ = true;
                return got ? Read::record : Read::end;
            }
            got = true;
            if (c == '\r') {
                // The LF of a CR LF pair is consumed here; left in place it would become the first
                // character of the next line and hide its dot.
                if (file_.byte_at(file_.position()) == '\n') file_.next();
                return Read::record;
            }
            if (out.size() < LINE_KEPT) out += static_cast<char>(c);
        }
    }

    // A length byte of 5 takes the next 5 bytes. Running out at the length byte is a normal end,
    // while failing to get the bytes it promises is damage.
    Read counted(std::string& out) {
        out.clear();
        if (data_ended_) return Read::end;
        int length = file_.next();
        if (length < 0) return Read::end;
        return file_.take(static_cast<std::size_t>(length), out) ? Read::record : Read::damaged;
    }

    // A delimiter ends the record only after minimum_ bytes: with a minimum of 2, one at byte 2 is
    // passed over and one at byte 3 ends it. Without a delimiter the record ends at maximum_
    // bytes, and a maximum of 0 gives a record of no bytes.
    Read delimited() {
        if (data_ended_) return Read::end;
        std::size_t count = 0;
        while (count < maximum_) {
            int c = file_.next();
            if (c < 0) return count ? Read::record : Read::end;
            ++count;
            if (count - 1 >= minimum_ && delimiters_.find(static_cast<char>(c)) != std::string::npos) break;
        }
        return Read::record;
    }

    // Byte 2 of the record is the minimum, byte 3 the maximum and the rest the delimiters; what is
    // absent counts as 0 or none. The casts keep a byte such as 200 from turning negative and then
    // into a huge size.
    void set_delimiting(std::string_view record) {
        minimum_ = record.size() > 2 ? static_cast<unsigned char>(record[2]) : 0;
        maximum_ = record.size() > 3 ? static_cast<unsigned char>(record[3]) : 0;
        delimiters_ = record.size() > 4 ? record.substr(4) : std::string_view{};
    }

    // Skips `count` records of one form. A record that takes no bytes
    // leaves nothing changed, so the rest of the count is done with.
    Read skip(char form, std::uint64_t count) {
        std::string scratch;
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t before = file_.position();
            Read r = form == 'I' ? text_line(scratch) : form == 'J' ? counted(scratch) : delimited();
            if (r != Read::record) return r;
            if (file_.position() == before) break;
        }
        return Read::record;
    }

private:
    ArchiveFile& file_;
    bool data_ended_ = false;  // a Ctrl-Z ends the text
    std::size_t minimum_ = 0;
    std::size_t maximum_ = LINE_KEPT;
    std::string delimiters_;
};

// Digits stop being added once n exceeds UINT32_MAX, which keeps the 64-bit product from
// overflowing. A text without digits gives 0.
std::uint64_t record_count(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    std::uint64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n > UINT32_MAX ? n : n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    return n;
}

// The blank-separated word `index` of a text.
std::string_view word(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t w = 0;; ++w) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (start == i) return {};
        if (w == index) return text.substr(start, i - start);
    }
}

// Field `index` of a comma-separated word.
std::string_view field(std::string_view text, std::size_t index) {
    // In `a,b,1.3` field 2 is `1.3`. Too few commas give the same empty view as an empty field.
    for (std::size_t f = 0; f < index; ++f) {
        std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) return {};
        text.remove_prefix(comma + 1);
    }
    return text.substr(0, text.find(','));
}

// The date is a copy, because the line it is cut from is overwritten by the next read.
struct TakenEntry {
    TlibVersion version;
    std::string date;
};

// Serves one run() only, as the entries taken and the last number carry over. `wanted` is held by
// reference and has to outlive the scan.
class LibraryScan {
public:
    LibraryScan(ArchiveFile& file, const TlibVersion& wanted) : records_(file), wanted_(wanted) {}

    std::optional<FileTime> run() {
        std::string line;
        // The first record is read as text in both forms, since its third character is what tells
        // whether the rest is length-prefixed.
        if (records_.text_line(line) != Read::record || line.size() < 5 || line.compare(0, 2, ".V") != 0)
            return std::nullopt;
        bool packed = line[2] == 'c';
        bool stopped = version_entry(line);
        while (!stopped) {
            Read r = packed ? records_.counted(line) : records_.text_line(line);
            if (r == Read::end) break;
            // A short record or a `..` that is not an entry ends the list
            // before the end of the file: the library is not read through.
            if (r == Read::damaged || line.size() < 2) return std::nullopt;
            if (line[0] != '.') continue;
            switch (line[1]) {
                case 'V': stopped = version_entry(line); break;
                case '.':
                    // Without its first dot a `..V` record parses like a plain `.V` one.
                    line.erase(0, 1);
                    if (line.compare(0, 2, ".V") != 0) return std::nullopt;
                    stopped = version_entry(line);
                    break;
                case 'B': records_.set_delimiting(line); break;
                case 'I':
                case 'J':
                case 'K':
                    // The letter picks the form and the number is how many records to pass over:
                    // `.I 12` skips 12 text lines. Meeting the end while skipping is no failure;
                    // the entries taken so far still count.
                    if (records_.skip(line[1], record_count(std::string_view(line).substr(2))) == Read::damaged)
                        return std::nullopt;
                    break;
                default: break;
            }
        }
        return result();
    }

private:
    RecordReader records_;
    const TlibVersion& wanted_;
    // previous_ is the entry taken just before taken_, needed to answer `*-1`.
    std::optional<TakenEntry> taken_, previous_;
    int last_single_ = 0;  // numbers entries that have none

    // True when the scan is over.
    bool version_entry(std::string_view record) {
        record = record.substr(0, record.find('\r'));
        std::string_view number = field(word(record, 0), 2);
        TlibVersion version;
        if (number.empty()) {
            // An entry without a number is one above the last single-number entry, so 5 follows 4.
            // It may not reach 32766, which stands for `*-1`.
            if (last_single_ + 1 >= TLIB_BEFORE_LATEST)
                version.invalid = true;
            else
                version.parts = {static_cast<std::int16_t>(last_single_ + 1)};
        } else {
            version = parse_tlib_version(number);
        }
        if (!version.invalid && version.parts.size() == 1) last_single_ = version.parts[0];
        if (!version.usable_as_entry()) return false;
        TlibVerdict verdict = compare_tlib_versions(wanted_, version);
        if (verdict == TlibVerdict::take || verdict == TlibVerdict::take_and_stop) {
            std::string_view date = word(record, 2);
            std::size_t quote = date.find('`');
            // The character before the backquote goes too, so `ab,` followed by a backquote leaves
            // `ab`. A backquote in front leaves no date.
            if (quote != std::string_view::npos) date = date.substr(0, quote == 0 ? 0 : quote - 1);
            // The held entry has to move to previous_ before taken_ is overwritten.
            previous_ = std::move(taken_);
            taken_ = TakenEntry{std::move(version), std::string(date)};
        }
        return verdict == TlibVerdict::take_and_stop || verdict == TlibVerdict::stop;
    }

    std::optional<FileTime> result() const {
        TlibVersion wanted = wanted_;
        const std::optional<TakenEntry>* chosen = &taken_;
        // With entries 1, 2 and 3, `*-1` takes each in turn and ends with 3 in taken_ and 2 in
        // previous_, so 2 is chosen. The last part then becomes `*`, the only value the match test
        // accepts as a wildcard.
        if (wanted.parts.back() == TLIB_BEFORE_LATEST) {
            chosen = &previous_;
            wanted.parts.back() = TLIB_LATEST;
        }
        // The scan also takes lower entries on its way: looking for 1.3 it may end with 1.2, which
        // must not pass as the answer.
        if (!*chosen || (*chosen)->date.empty() || !tlib_version_matches(wanted, (*chosen)->version))
            return std::nullopt;
        // An entry whose date cannot be read gives no time to stand in.
        FileTime time = tlib_date_time((*chosen)->date);
        if (time == 0) return std::nullopt;
        return time;
    }
};

}  // namespace

std::optional<FileTime> tlib_select_version(std::string_view path, const TlibVersion& wanted) {
    // The scan reads the last part without a check, so an empty version has to be turned away
    // here.
    if (wanted.invalid || wanted.parts.empty() || wanted.parts[0] < 1) return std::nullopt;
    std::optional<ArchiveFile> file = ArchiveFile::open(path);
    if (!file) return std::nullopt;
    return LibraryScan(*file, wanted).run();
}

}  // namespace kivo
