/*
 * Scans an archive's records once, front to back, to find the time of the revision a request
 * names. pvcs_request turns the option text into a mode with a number or label, and ArchiveScan
 * collects revisions as their records pass. An exact number or a label can end the scan early; a
 * branch or the latest revision is chosen after the last record. Bodies that are not needed are
 * skipped by moving the position, and a damaged record gives up the whole archive.
 */
#include "make/archives/pvcs_archive.h"

#include <array>

namespace kivo {

namespace {

// Filled in stages: a `B` record creates it with its numbers, then `C` supplies the time and `D`
// the order.
struct Revision {
    std::int32_t order = 0;
    FileTime time = 0;
    std::size_t count = 0;  // as recorded; only the first 10 are kept
    std::array<std::uint16_t, PVCS_MAX_COMPONENTS> numbers{};
};

using Revisions = std::vector<Revision>;

// Each end is stripped on its own, so an unclosed quote also works. A lone `"` is empty after the
// first step, hence the second test for empty.
std::string unquoted(std::string_view text) {
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return std::string(text);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `1.2.1` as components; false when a component is not a 16-bit number or
// there are more than the archive can hold.
bool parse_numbers(std::string_view text, std::vector<std::uint16_t>& numbers) {
    if (text.empty()) return false;
    for (;;) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        // An empty part rejects `1..2` and also `1.`, where nothing is left after the dot.
        if (part.empty() || numbers.size() == PVCS_MAX_COMPONENTS) return false;
        unsigned long value = 0;
        for (char c : part) {
            if (!is_digit(c)) return false;
            value = value * 10 + static_cast<unsigned long>(c - '0');
            // Checking after each digit keeps the value small however long the text is, so it
            // cannot overflow.
            if (value > 0xFFFF) return false;
        }
        numbers.push_back(static_cast<std::uint16_t>(value));
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

// `numbers` may hold at most PVCS_MAX_COMPONENTS entries, or the indexing leaves the array;
// parse_numbers and the label record both ensure this.
bool begins_with(const Revision& revision, const std::vector<std::uint16_t>& numbers) {
    if (revision.count < numbers.size()) return false;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (revision.numbers[i] != numbers[i]) return false;
    return true;
}

bool same_number(const Revision& revision, const std::vector<std::uint16_t>& numbers) {
    return revision.count == numbers.size() && begins_with(revision, numbers);
}

// An even count names one revision; an odd count a branch, whose latest
// revision (largest order) is wanted. Ties go to the later record.
std::optional<std::size_t> find_by_number(const Revisions& revisions, const std::vector<std::uint16_t>& numbers) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < revisions.size(); ++i) {
        const Revision& r = revisions[i];
        if (numbers.size() % 2 == 0) {
            if (same_number(r, numbers)) found = i;
        } else if (r.count == numbers.size() + 1 && begins_with(r, numbers)) {
            if (!found || r.order >= revisions[*found].order) found = i;
        }
    }
    return found;
}

std::optional<std::size_t> find_latest(const Revisions& revisions) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < revisions.size(); ++i)
        if (!found || revisions[i].order >= revisions[*found].order) found = i;
    return found;
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    // The cast stops bytes from 0x80 up from being sign-extended into the higher bits. Bytes 01 02
    // give 258.
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads `count` components after the count byte at `at`; false when the
// body is too short for them.
bool read_components(std::string_view body, std::size_t at, Revision& revision) {
    if (at >= body.size()) return false;
    // The count byte measures bytes, two for each component: 4 means two numbers.
    std::size_t count = static_cast<unsigned char>(body[at]) / 2;
    if (body.size() - at - 1 < 2 * count) return false;
    revision.count = count;
    // Components beyond the array are counted but not stored. The full count then differs from any
    // requested one, so such a revision cannot match by its first ten numbers alone.
    for (std::size_t i = 0; i < count && i < PVCS_MAX_COMPONENTS; ++i)
        revision.numbers[i] = static_cast<std::uint16_t>(big_endian(body, at + 1 + 2 * i, 2));
    return true;
}

// How the scan goes on after a record: read another, stop with selected_ set, or give up without a
// time.
enum class Step { next, selected, damaged };

// Holds references to the archive and the request, so both must outlive it.
class ArchiveScan {
public:
    ArchiveScan(ArchiveFile& archive, const PvcsRequest& request) : archive_(archive), request_(request) {}

    std::optional<FileTime> run() {
        int first = archive_.byte_at(0), second = archive_.byte_at(1), header = archive_.byte_at(2);
        if ((first != 0xE1 && first != 0xE2) || second != 0x00 || header < 0) return std::nullopt;
        // The third byte tells how many header bytes follow it: with 5 there, the records begin at
        // offset 8.
        std::uint64_t position = static_cast<std::uint64_t>(header) + 3;
        for (;;) {
            int type = archive_.byte_at(position);
            if (type < 0) break;
            // record expects the position just past the type byte and leaves it past the body,
            // where the next type byte is read.
            archive_.set_position(position + 1);
            Step step = record(type);
            if (step == Step::damaged) return std::nullopt;
            if (step == Step::selected) return chosen_time();
            position = archive_.position();
        }
        // Labels need no step here, since a matching one is resolved while its record is read.
        switch (request_.mode) {
            case PvcsRequest::Mode::number: selected_ = find_by_number(revisions_, request_.numbers); break;
            case PvcsRequest::Mode::latest: selected_ = find_latest(revisions_); break;
            default: break;
        }
        return chosen_time();
    }

private:
    ArchiveFile& archive_;
    const PvcsRequest& request_;
    Revisions revisions_;  // in file order: the newest is the last
    std::optional<std::size_t> selected_;

    // A revision without a time cannot stand in for the file's time.
    std::optional<FileTime> chosen_time() const {
        if (!selected_ || revisions_[*selected_].time == 0) return std::nullopt;
        return revisions_[*selected_].time;
    }

    bool read_length(std::size_t width, std::uint64_t& length) {
        std::string field;
        if (!archive_.take(width, field)) return false;
        length = big_endian(field, 0, width);
        return true;
    }

    // Moves past a body of `length` bytes that must lie inside the file.
    bool skip_body(std::uint64_t length) {
        std::uint64_t end = archive_.position() + length;
        // If the last byte exists, the whole body does. A zero length has no last byte to test.
        if (length > 0 && archive_.byte_at(end - 1) < 0) return false;
        archive_.set_position(end);
        return true;
    }

    Step record(int type) {
        // This type has a fixed body of 11 bytes and no length field.
        if (type == '@') return skip_body(11) ? Step::next : Step::damaged;
        if (type != 'B' && type != 'C' && type != 'D' && type != 'S') {
            // Peeks without moving, so read_length reads this byte again. Its top bit chooses a
            // length of four bytes over two and is then masked off: 80 01 00 00 means 65536.
            int lead = archive_.byte_at(archive_.position());
            std::uint64_t length = 0;
            if (lead < 0 || !read_length(lead & 0x80 ? 4 : 2, length)) return Step::damaged;
            if (lead & 0x80) length &= 0x7FFFFFFF;
            return skip_body(length) ? Step::next : Step::damaged;
        }
        std::uint64_t length = 0;
        std::string body;
        if (!read_length(2, length) || !archive_.take(static_cast<std::size_t>(length), body)) return Step::damaged;
        switch (type) {
            case 'B': {
                Revision revision;
                if (!read_components(body, 0, revision)) return Step::damaged;
                revisions_.push_back(revision);
                return Step::next;
            }
            case 'C':
                if (body.size() < 4) return Step::damaged;
                // A time before the first revision has nothing to belong to and is ignored.
                if (revisions_.empty()) return Step::next;
                revisions_.back().time = big_endian(body, 0, 4);
                // An exact number needs no order, so the scan can stop once its time is known. A
                // branch number never matches here, as its revisions have one component more.
                if (request_.mode == PvcsRequest::Mode::number && same_number(revisions_.back(), request_.numbers)) {
                    selected_ = revisions_.size() - 1;
                    return Step::selected;
                }
                return Step::next;
            case 'D':
                if (body.size() < 4) return Step::damaged;
                // The order is signed: FF FF FF FF becomes -1 and ranks below 0.
                if (!revisions_.empty()) revisions_.back().order = static_cast<std::int32_t>(big_endian(body, 0, 4));
                return Step::next;
            default: return request_.mode == PvcsRequest::Mode::label ? label(body) : Step::next;
        }
    }

    // Body: label length + 1, the label, a 0 byte, then the revision it
    // names.
    Step label(std::string_view body) {
        if (body.empty() || body[0] == 0) return Step::damaged;
        std::size_t length = static_cast<unsigned char>(body[0]) - 1u;
        Revision named;
        // For the label `REL` the first byte is 4, the label fills 1 to 3, the zero byte is at 4
        // and the component count at 5, which is 2 + 3.
        if (body.size() < 2 + length || !read_components(body, 2 + length, named)) return Step::damaged;
        if (body.substr(1, length) != request_.label || named.count > PVCS_MAX_COMPONENTS) return Step::next;
        std::vector<std::uint16_t> numbers(named.numbers.begin(),
                                           named.numbers.begin() + static_cast<long>(named.count));
        if (numbers.empty()) return Step::next;
        // Searches the revisions read so far. A label with an odd count names a branch and gets
        // its latest revision.
        selected_ = find_by_number(revisions_, numbers);
        return selected_ ? Step::selected : Step::next;
    }
};

}  // namespace

PvcsRequest pvcs_request(const std::optional<std::string>& option) {
    PvcsRequest request;
    if (!option) return request;
    // Set before parsing, so an option that cannot be understood selects nothing, while an absent
    // one keeps the request's defaults.
    request.mode = PvcsRequest::Mode::nothing;
    std::string_view text = *option;
    if (text.size() < 2 || text[0] != '-') return request;
    char letter = text[1];
    std::string_view value = text.substr(2);
    // With `-r`, a quoted value is a label unless a digit follows the quote: `-r"REL"` is a label,
    // `-r"1.2"` a number.
    bool quoted_label = value.size() >= 2 && value[0] == '"' && !is_digit(value[1]);
    if (letter == 'v' || letter == 'V' || ((letter == 'r' || letter == 'R') && quoted_label)) {
        request.mode = PvcsRequest::Mode::label;
        request.label = unquoted(value);
    } else if (letter == 'r' || letter == 'R') {
        if (parse_numbers(unquoted(value), request.numbers)) request.mode = PvcsRequest::Mode::number;
    }
    return request;
}

std::optional<FileTime> pvcs_select(ArchiveFile& archive, const PvcsRequest& request) {
    // Returns before the archive is read at all.
    if (request.mode == PvcsRequest::Mode::nothing) return std::nullopt;
    return ArchiveScan(archive, request).run();
}

}  // namespace kivo
