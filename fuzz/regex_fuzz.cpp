// The regular-expression compiler and matcher. Input: the pattern on the
// first line, then the texts to match, one per line.
#include <cstddef>
#include <cstdint>

#include "shared/regex.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "support/fuzz_host.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_exit_hook(fuzzing::throw_exit);
        return true;
    }();
    (void)ready;
    SharedRun run;
    auto [pattern, rest] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    try {
        const RegexCompilation compiled = regex_compile(pattern);
        if (compiled.message) return 0;
        while (true) {
            auto [text, after] = fuzzing::split_first_line(rest);
            if (const std::optional<RegexMatch> found = compiled.regex.match(text)) {
                for (int n = 0; n < REGEX_GROUPS; ++n) {
                    std::optional<RegexGroup> group = found->group(n);
                    // A group always lies inside the text it was found in.
                    if (group && (group->start > group->end || group->end > text.size())) __builtin_trap();
                }
            }
            if (after.empty()) break;
            rest = after;
        }
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
