/*
 * Looks for constructs of other makes and warns at most once per kind in a run, using one bit per
 * kind in the reader state. The checks of shell lines and targets only report, and the caller goes
 * on with the text. The check of a whole line also tells the caller whether to drop it.
 */
#include "make/reader/foreign.h"

#include <cctype>
#include <string>

#include "make/core/messages.h"
#include "make/reader/reader_state.h"
#include "shared/words.h"

namespace kivo {
namespace {

// True the first time a construct is met in this run.
bool first_time(ForeignConstruct construct) {
    // This is a reference, so the bit set below lasts between calls.
    unsigned& seen = reader_state().foreign_seen;
    if (seen & construct) return false;
    seen |= construct;
    return true;
}

// `{dir}.c.obj` or `{dir1;dir2}.c.obj`: braces, then a suffix pair.
bool is_path_rule(std::string_view word) {
    if (!word.starts_with('{')) return false;
    std::size_t close = word.find('}');
    if (close == std::string_view::npos) return false;
    std::string_view rest = word.substr(close + 1);
    // `{src}.c.obj` leaves `.c.obj`, whose second dot is at 2, and matches; `{src}.c` has one
    // suffix and does not.
    return rest.size() > 1 && rest[0] == '.' && rest.find('.', 1) != std::string_view::npos;
}

}  // namespace

void note_foreign_shell_line(std::string_view text) {
    // The text is tested first because first_time sets the bit: called first, it would use up the
    // warning on a line without the construct.
    if (text.find("<<") != std::string_view::npos && first_time(FOREIGN_INLINE_FILE))
        make_warning("inline files (`<<') are not supported; the line is run as written");
    if (text.find("&&|") != std::string_view::npos && first_time(FOREIGN_INLINE_PIPE))
        make_warning("inline files (`&&|') are not supported; the line is run as written");
}

void note_foreign_targets(std::string_view targets) {
    for (std::string_view rest = skip_white(targets); !rest.empty();) {
        std::string_view word = first_word(rest);
        if (is_path_rule(word) && first_time(FOREIGN_PATH_RULE)) {
            std::string shown(word);
            make_warning("path rules (`%s:') are not supported; `%s' is taken as a target", shown.c_str(),
                         shown.c_str());
        }
        rest = skip_white(rest.substr(word.size()));
    }
}

bool note_foreign_line(std::string_view text) {
    std::string word(first_word(text));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word != ".autodepend") return false;
    if (first_time(FOREIGN_AUTODEPEND)) make_warning("`.autodepend' is not supported; the line is ignored");
    // Repeated lines also return true, so they are dropped without a second warning.
    return true;
}

}  // namespace kivo
