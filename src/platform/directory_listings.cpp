#include "platform/directory_listings.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kivo {
namespace {

constexpr std::uint32_t watched_changes =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string folded(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

DirectoryListings::~DirectoryListings() {
    if (notify_fd_ >= 0) ::close(notify_fd_);
}

const std::string* DirectoryListings::match(const std::string& dir, std::string_view component) {
    return lookup(dir, component).match;
}

DirectoryListings::Lookup DirectoryListings::lookup(const std::string& dir, std::string_view component) {
    // The caller reports the failed lookup that brought it here: its errno
    // must survive the reading of reports and listings.
    int saved_errno = errno;
    Lookup answer;
    const Listing* l = listing(dir, answer.directory);
    errno = saved_errno;
    if (!l) return answer;
    auto found = l->by_folded.find(folded(component));
    if (found == l->by_folded.end() || found->second.empty()) return answer;
    const std::vector<std::string>& spellings = found->second;
    answer.as_written = std::find(spellings.begin(), spellings.end(), component) != spellings.end();
    answer.match = &spellings.front();
    return answer;
}

const DirectoryListings::Listing* DirectoryListings::listing(const std::string& dir, bool& is_directory) {
    apply_reports();
    struct stat st;
    is_directory = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!is_directory) return nullptr;
    auto it = listings_.find(dir);
    if (it != listings_.end()) {
        Listing& known = it->second;
        bool same_directory = known.device == st.st_dev && known.inode == st.st_ino;
        if (same_directory && !known.stale && (known.watch >= 0 || same_time(known.mtime, st.st_mtim))) {
            known.mtime = st.st_mtim;
            return &known;
        }
    }
    Listing fresh;
    fresh.device = st.st_dev;
    fresh.inode = st.st_ino;
    fresh.mtime = st.st_mtim;
    // A directory is watched once it has changed under a listing: one that
    // keeps changing (a build's output directory) is then not read again,
    // while a run that never sees a change sets up no watch, whose removal
    // at exit would cost more than the listing. Watched before it is read,
    // so that no change falls between the two.
    bool changed_before = it != listings_.end();
    fresh.watch = changed_before ? watch(dir) : -1;
    if (it != listings_.end() && it->second.watch >= 0 && it->second.watch != fresh.watch) {
        auto& dirs = dirs_of_watch_[it->second.watch];
        dirs.erase(std::remove(dirs.begin(), dirs.end(), dir), dirs.end());
    }
    if (!read_entries(dir, fresh)) {
        if (it != listings_.end()) listings_.erase(it);
        return nullptr;
    }
    if (fresh.watch >= 0) {
        auto& dirs = dirs_of_watch_[fresh.watch];
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    }
    return &(listings_[dir] = std::move(fresh));
}

bool DirectoryListings::read_entries(const std::string& dir, Listing& into) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (struct dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        into.by_folded[folded(entry)].push_back(std::move(entry));
    }
    ::closedir(d);
    return true;
}

int DirectoryListings::watch(const std::string& dir) {
    if (notify_fd_ == -2) notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd_ < 0) return -1;
    return ::inotify_add_watch(notify_fd_, dir.c_str(), watched_changes);
}

void DirectoryListings::apply_reports() {
    if (notify_fd_ < 0) return;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = ::read(notify_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EAGAIN: every report so far is applied
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            apply_report(event.wd, event.mask, event.len ? std::string_view(name, ::strnlen(name, event.len)) : "");
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
        // Room was left for one more report of any length: none was
        // waiting when the reports were read, so no second read is needed.
        if (static_cast<std::size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

void DirectoryListings::apply_report(int wd, std::uint32_t mask, std::string_view name) {
    if (mask & IN_Q_OVERFLOW) {
        // Reports were lost: no listing can be trusted any more.
        for (auto& [dir, l] : listings_) l.stale = true;
        return;
    }
    auto dirs = dirs_of_watch_.find(wd);
    if (dirs == dirs_of_watch_.end()) return;
    for (const std::string& dir : dirs->second) {
        auto it = listings_.find(dir);
        if (it == listings_.end() || it->second.watch != wd) continue;
        Listing& l = it->second;
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            l.stale = true;
            if (mask & IN_IGNORED) l.watch = -1;
            continue;
        }
        auto& spellings = l.by_folded[folded(name)];
        auto present = std::find(spellings.begin(), spellings.end(), name);
        if (mask & (IN_CREATE | IN_MOVED_TO)) {
            if (present == spellings.end()) spellings.emplace_back(name);
        } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
            if (present != spellings.end()) spellings.erase(present);
        }
    }
    if (mask & IN_IGNORED) dirs_of_watch_.erase(dirs);
}

}  // namespace kivo
