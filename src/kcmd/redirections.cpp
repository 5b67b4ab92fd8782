/*
 * Turns parsed redirections into calls on HandleRedirection, in the order written, mapping NUL to
 * the null device on the way. The first failure is reported and ends the loop; redirections
 * applied before it are not undone here, so the caller still holds them in `handles`.
 */
#include "kcmd/redirections.h"

#include "kcmd/line_parse.h"
#include "kcmd/messages.h"

namespace kivo {
namespace {

bool apply_one(const StageRedirection& r, HandleRedirection& handles) {
    std::string target = redirection_target(r.name);
    switch (r.kind) {
        case RedirectKind::input: return handles.input_from(target);
        case RedirectKind::output: return handles.output_to(target, false);
        case RedirectKind::append: return handles.output_to(target, true);
        case RedirectKind::error_output: return handles.error_to(target, false);
        case RedirectKind::error_append: return handles.error_to(target, true);
        // This kind joins two handles and opens no file, so the target goes unused.
        case RedirectKind::error_to_output: return handles.error_onto_output();
    }
    return false;
}

}  // namespace

bool apply_redirections(const std::vector<StageRedirection>& redirections, HandleRedirection& handles) {
    for (const auto& r : redirections) {
        if (apply_one(r, handles)) continue;
        say(r.kind == RedirectKind::input ? "File not found - " + r.name : "File creation error - " + r.name);
        return false;
    }
    return true;
}

std::string redirection_target(const std::string& name) {
    std::string base = name;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    // Cutting at the first dot or colon makes `dir\NUL.txt` compare as `NUL`; without either, the
    // whole file part is compared.
    size_t stop = base.find_first_of(".:");
    if (equal_folded(base.substr(0, stop), "nul")) return "/dev/null";
    return name;
}

}  // namespace kivo
