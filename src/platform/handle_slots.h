#pragma once
// make's own standard handles 0, 1 and 2 pointed at files for one command
// line, and put back afterwards. Children started meanwhile inherit them.
#include <string_view>

namespace kivo {

enum class RedirectResult { ok, cannot_open, cannot_assign };

class HandleSlots {
public:
    HandleSlots() = default;
    HandleSlots(const HandleSlots&) = delete;
    HandleSlots& operator=(const HandleSlots&) = delete;
    ~HandleSlots() { undo(); }

    // Opens the file (input: for reading; output: read-write, created,
    // truncated unless appending, then positioned at its end) and makes
    // it the handle.
    RedirectResult open_onto(int handle, std::string_view name, bool output, bool append);
    // Makes handle 2 a duplicate of handle 1.
    RedirectResult error_onto_output();
    // Restores the handles from their slots and closes what was opened.
    void undo();
    bool active() const;

private:
    bool save(int handle);
    int saved_[3] = {-1, -1, -1};
};

}  // namespace kivo
