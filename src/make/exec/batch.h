#pragma once
// Commands run through a generated batch file whose error-level checks
// decide, by leaving or removing a marker file, whether they succeeded.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

inline constexpr unsigned MAX_RESPONSE_FILES = 100;

struct BatchState {
    std::string batch_file;  // the batch file of the run in progress (a new one for every run)
    bool environment_ready = false;
    // Files of the batch runs in progress (batch file, marker, response
    // files), so that a fatal report in the middle of one leaves none.
    std::vector<std::string> pending_files;
};

BatchState& batch_state();

// The text of the batch file for a line split at `separator` (0: the
// whole line is one command); response files it needs are made and their
// names added to `responses`. False when a response file failed.
bool batch_text(std::string_view line, char separator, std::string& text, std::vector<std::string>& responses,
                bool miser);

// Runs the line through a batch file: 0 success, 1 failure.
int run_batch(std::string_view line, char separator, bool miser);

// Removes the files of batch runs that a fatal report cut short (kept
// under the batch debug flag, as finished runs keep theirs).
void remove_pending_batch_files();

}  // namespace kivo
