/*
 * Looks up many file statuses in one go and keeps them in a vector indexed by position. While they
 * are held, a wrapper is installed as the file system in use. It passes each call to the one
 * underneath, and a call that may change something first drops the answers and reinstalls that
 * file system. held_status() reads the vector only while the wrapper is the one in use.
 */
#include "platform/held_statuses.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace kivo {
namespace {

// FileStatus in 16 bytes: a large project holds one per file.
struct PackedStatus {
    std::uint64_t size = 0;
    FileTime time = 0;
    // Zero, the default, means no answer: an element the lookup never filled reads as not found.
    std::uint8_t flags = 0;

    static constexpr std::uint8_t found = 1, directory = 2, read_only = 4, executable = 8;

    // Sets the found bit whatever the status holds, so a read-only directory packs to 1 | 2 | 4 =
    // 7 and a plain writable file to 1.
    static PackedStatus of(const FileStatus& s) {
        return {s.size, s.time,
                static_cast<std::uint8_t>(found | (s.is_directory ? directory : 0) | (s.read_only ? read_only : 0) |
                                          (s.executable ? executable : 0))};
    }
    FileStatus unpacked() const {
        FileStatus s;
        s.is_directory = flags & directory;
        s.read_only = flags & read_only;
        s.executable = flags & executable;
        s.size = size;
        s.time = time;
        return s;
    }
};

// The answers by the position of their name in the list looked up.
struct HeldAnswers {
    std::vector<PackedStatus> answers;
};

// The file system while answers are held: every change forgets them
// first; everything goes to the file system underneath. The answers are
// asked for by position (held_status), which needs no lookup by name.
class PrefetchedFileSystem final : public FileSystem {
public:
    void hold(FileSystem* inner, std::unique_ptr<HeldAnswers> answers) {
        inner_ = inner;
        held_ = std::move(answers);
    }
    bool holding() const { return inner_ != nullptr; }
    std::optional<FileStatus> answer(std::size_t position) const {
        // A position past the end is answered like a name that was not found, so the caller falls
        // back to asking the file system.
        if (!held_ || position >= held_->answers.size()) return std::nullopt;
        const PackedStatus& answer = held_->answers[position];
        if (!(answer.flags & PackedStatus::found)) return std::nullopt;
        return answer.unpacked();
    }
    void release() {
        if (!inner_) return;
        // The pointer is copied out first because the member is cleared before the file system
        // underneath is installed again. A second call finds it null and returns.
        FileSystem* inner = inner_;
        inner_ = nullptr;
        held_.reset();
        set_file_system(inner);
    }

    std::string host_name(std::string_view name) override { return inner().host_name(name); }
    std::optional<FileStatus> status(std::string_view name) override { return inner().status(name); }
    void status_as_written(std::size_t count, const std::function<std::string_view(std::size_t)>& name,
                           const std::function<void(std::size_t, const FileStatus&)>& found,
                           unsigned threads) override {
        inner().status_as_written(count, name, found, threads);
    }
    std::optional<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) override {
        return inner().find(directory, pattern);
    }
    std::optional<std::string> read_file(std::string_view name) override { return inner().read_file(name); }
    bool write_file(std::string_view name, std::string_view contents) override {
        return changing().write_file(name, contents);
    }
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override {
        // Opening for reading keeps the answers; any other mode may create or alter a file and so
        // drops them.
        return (mode == OpenMode::read ? inner() : changing()).open(name, mode);
    }
    bool remove_file(std::string_view name) override { return changing().remove_file(name); }
    bool rename_file(std::string_view from, std::string_view to) override { return changing().rename_file(from, to); }
    bool set_time(std::string_view name, FileTime time) override { return changing().set_time(name, time); }
    bool set_read_only(std::string_view name, bool read_only) override {
        return changing().set_read_only(name, read_only);
    }
    std::optional<std::string> current_directory() override { return inner().current_directory(); }
    bool change_directory(std::string_view name) override { return changing().change_directory(name); }

private:
    // With nothing held there is no wrapped file system, and calls go to the host's.
    FileSystem& inner() { return inner_ ? *inner_ : host_file_system(); }
    // A change (or a new current directory) may make any answer wrong.
    FileSystem& changing() {
        // Fetched before release(), which clears inner_: asked afterwards, inner() would give the
        // host file system even if another one had been wrapped.
        FileSystem& underneath = inner();
        release();
        return underneath;
    }

    FileSystem* inner_ = nullptr;
    std::unique_ptr<HeldAnswers> held_;
};

PrefetchedFileSystem& held() {
    static PrefetchedFileSystem fs;
    return fs;
}

}  // namespace

bool hold_statuses(std::size_t count, const std::function<std::string_view(std::size_t)>& name, unsigned threads) {
    if (held().holding()) return false;
    auto answers = std::make_unique<HeldAnswers>();
    // Sized in full before the lookup, so storing an answer fills its own element and never moves
    // the vector.
    answers->answers.resize(count);
    FileSystem& underneath = file_system();
    HeldAnswers& a = *answers;
    underneath.status_as_written(
        count, name, [&](std::size_t i, const FileStatus& status) { a.answers[i] = PackedStatus::of(status); },
        threads);
    // The wrapper gets its target before it is installed; the other way round, a call in between
    // would go to the host file system. Only the answers are owned: the file system underneath
    // must outlive the hold.
    held().hold(&underneath, std::move(answers));
    set_file_system(&held());
    return true;
}

std::optional<FileStatus> held_status(std::size_t position) {
    // Answers stand for the file system they came from: none while another
    // one is in use.
    if (&file_system() != &held()) return std::nullopt;
    return held().answer(position);
}

void release_held_statuses() { held().release(); }

}  // namespace kivo
