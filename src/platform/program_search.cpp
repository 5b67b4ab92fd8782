#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <unordered_map>

#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace kivo {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The extension of the last component, from its `.` on; empty when none.
std::string_view extension_of(std::string_view name) {
    std::size_t start = name.find_last_of("\\/:");
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) return {};
    return name.substr(dot);
}

ProgramKind kind_of_extension(std::string_view extension) {
    std::string ext = lower(extension);
    if (ext == ".bat") return ProgramKind::batch;
    if (ext == ".com") return ProgramKind::com;
    if (ext == ".exe") return ProgramKind::executable;
    return ProgramKind::none;
}

// 0 when `host` is a regular file (and executable, if asked), else the
// errno that says why not; a directory or other non-program is ENOENT.
int probe_file(const std::string& host, bool must_execute) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
    if (!S_ISREG(st.st_mode)) return ENOENT;
    if (must_execute && ::access(host.c_str(), X_OK) != 0) return ENOENT;
    return 0;
}

// A directory as it stood when a name was found missing in it.
struct DirectoryStamp {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec mtime {};
    bool operator==(const DirectoryStamp& o) const {
        return device == o.device && inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// The directory's stamp, when it has not changed for a while: a change
// within the same tick of the file system's clock would leave the time as
// it was, so a directory changed just now is not remembered.
std::optional<DirectoryStamp> settled_stamp(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (st.st_mtim.tv_sec >= std::time(nullptr) - 1) return std::nullopt;
    return DirectoryStamp{st.st_dev, st.st_ino, st.st_mtim};
}

// What a probe in a directory found, per directory and name: a command
// started by its bare name would otherwise probe every PATH directory
// four times over for every command of a build.
struct RememberedProbe {
    DirectoryStamp stamp;
    ProgramSearch result;  // found, or missing (ENOENT)
};

std::unordered_map<std::string, RememberedProbe>& remembered_probes() {
    static std::unordered_map<std::string, RememberedProbe> probes;
    return probes;
}

// A bare name that exists but is not a program may become one by a change
// of mode, which leaves the directory's time alone: such a miss is not
// remembered.
bool bare_name_exists(std::string_view candidate, bool exact) {
    if (!extension_of(candidate).empty()) return false;
    std::string host = exact ? host_separators(candidate) : file_system().host_name(candidate);
    struct stat st;
    return ::stat(host.c_str(), &st) == 0;
}

// probe_program for a candidate whose directory is `dir` (a host name),
// answered from memory while that directory stays as it was. A program
// found is checked again (its mode may have changed without the
// directory); what was missing stays missing until the directory changes.
ProgramSearch probe_remembering(const std::string& dir, std::string_view candidate, bool exact) {
    auto stamp = settled_stamp(dir);
    if (!stamp) return probe_program(candidate, exact);
    static std::string key;  // kept for its room: one search per command
    key.assign(dir);
    key += '\0';
    key += candidate;
    key += exact ? '1' : '0';
    auto& probes = remembered_probes();
    auto known = probes.find(key);
    if (known != probes.end() && known->second.stamp == *stamp) {
        const ProgramSearch& before = known->second.result;
        if (before.found.kind == ProgramKind::none) return before;
        bool must_execute = extension_of(before.found.path).empty();  // found without an extension
        if (probe_file(before.found.path, must_execute) == 0) return before;
    }
    ProgramSearch result = probe_program(candidate, exact);
    if (result.found.kind != ProgramKind::none || (result.error == ENOENT && !bare_name_exists(candidate, exact)))
        probes.insert_or_assign(key, RememberedProbe{*stamp, result});
    else if (known != probes.end())
        probes.erase(known);
    return result;
}

// A directory of the search list: as written, as the host names it, and
// as the start of a candidate's name.
struct SearchedDirectory {
    std::string written;
    std::string host;
    std::string prefix;
};

// The directories of a search list, split once for all the commands that
// search the same list.
const std::vector<SearchedDirectory>& searched_directories(const std::string& list) {
    static std::string split_list;
    static std::vector<SearchedDirectory> directories;
    static bool split = false;
    if (split && list == split_list) return directories;
    directories.clear();
    for (std::string& directory : split_environment_list(list)) {
        std::string prefix = directory;
        if (!is_separator(prefix.back()) && prefix.back() != ':') prefix += '/';
        std::string host = host_separators(directory);
        directories.push_back({std::move(directory), std::move(host), std::move(prefix)});
    }
    split_list = list;
    split = true;
    return directories;
}

}  // namespace

bool has_directory_part(std::string_view name) {
    if (name.find_first_of("\\/") != std::string_view::npos) return true;
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

ProgramSearch probe_program(std::string_view name, bool exact) {
    ProgramSearch result;
    result.error = ENOENT;
    auto try_one = [&](const std::string& candidate, ProgramKind kind, bool must_execute) {
        std::string host = exact ? host_separators(candidate) : file_system().host_name(candidate);
        int error = probe_file(host, must_execute);
        if (error == 0) {
            result.found = {kind, host};
            result.error = 0;
            return true;
        }
        result.error = error;
        return error != ENOENT;  // stop at anything but "not found"
    };
    std::string_view extension = extension_of(name);
    if (!extension.empty()) {
        ProgramKind kind = kind_of_extension(extension);
        if (kind != ProgramKind::none) try_one(std::string(name), kind, false);
        return result;
    }
    std::string base(name);
    if (try_one(base + ".com", ProgramKind::com, false)) return result;
    if (try_one(base + ".exe", ProgramKind::executable, false)) return result;
    if (try_one(base + ".bat", ProgramKind::batch, false)) return result;
    try_one(base, ProgramKind::executable, true);
    return result;
}

ProgramSearch search_program(std::string_view name, const std::optional<std::string>& path_list, bool stop_on_error) {
    bool bare = !has_directory_part(name);
    ProgramSearch result = bare ? probe_remembering(".", name, false) : probe_program(name);
    if (result.found.kind != ProgramKind::none || !bare || !path_list) return result;
    if (result.error != ENOENT && stop_on_error) return result;
    for (const SearchedDirectory& searched : searched_directories(*path_list)) {
        const std::string& directory = searched.written;
        std::string candidate = searched.prefix;
        candidate += name;
        result = probe_remembering(searched.host, candidate, true);
        if (result.found.kind != ProgramKind::none) return result;
        // A directory this user may not search holds nothing for them: the
        // walk goes on, as a shell's does.
        if (result.error == EACCES) {
            result.error = ENOENT;
            continue;
        }
        bool network = directory.size() >= 2 && is_separator(directory[0]) && is_separator(directory[1]);
        if (result.error != ENOENT && stop_on_error && !network) return result;
    }
    result.error = result.error ? result.error : ENOENT;
    return result;
}

std::string command_interpreter() {
    auto comspec = environment().get("COMSPEC");
    if (comspec) return *comspec;
    return executable_directory() + "/kcmd";
}

}  // namespace kivo
