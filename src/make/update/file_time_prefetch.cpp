#include "make/update/file_time_prefetch.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "platform/environment.h"
#include "platform/held_statuses.h"
#include "platform/threads.h"
#include "shared/paths.h"

namespace kivo {
namespace {

constexpr unsigned DEFAULT_THREADS = 8;

unsigned wanted_threads() {
    unsigned wanted = DEFAULT_THREADS;
    if (std::optional<std::string> text = environment().get("KIVO_STAT_THREADS")) {
        unsigned parsed = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        if (error == std::errc() && end == text->data() + text->size()) wanted = parsed;
    }
    return wanted;
}

// Off by KIVO_STAT_THREADS=0, asked before the hardware is.
bool wants_file_time_prefetch() { return wanted_threads() > 0; }

}  // namespace

unsigned file_time_prefetch_threads() { return std::min(wanted_threads(), hardware_threads()); }

void prefetch_file_times() {
    if (!wants_file_time_prefetch()) return;
    const DirSearchState& search = dir_search_state();
    const bool snapshot = make_state().options.dir_snapshot;
    // Each record asked about is given the position of its answer.
    std::deque<Target>& records = target_table().records;
    std::vector<Target*> asked;
    std::deque<std::string> joined;  // "./name": the first directory searched
    std::vector<std::string_view> names;
    asked.reserve(records.size());
    names.reserve(records.size());
    for (Target& target : records) {
        target.held_status = NO_HELD_STATUS;  // from an earlier round
        std::string_view name = target.name;
        if (name.empty() || target.has_found_path || (target.state & TS_MEMBER)) continue;
        bool searchable = !has_directory_part(name);
        if (snapshot && searchable) continue;
        asked.push_back(&target);
        if (search.search_paths_used && searchable)
            names.emplace_back(joined.emplace_back("./").append(name));
        else
            names.push_back(name);
    }
    // As few names as one thread takes at a time gain nothing from
    // threads: the walk asks for those it needs itself.
    if (names.size() <= WORK_BLOCK) return;
    unsigned threads = file_time_prefetch_threads();
    if (threads == 0) return;
    if (!hold_statuses(
            names.size(), [&](std::size_t i) { return names[i]; }, threads))
        return;
    for (std::uint32_t i = 0; i < asked.size(); ++i) asked[i]->held_status = i;
}

}  // namespace kivo
