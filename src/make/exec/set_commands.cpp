#include "make/exec/set_commands.h"

#include <string>

#include "platform/environment.h"
#include "shared/macros.h"
#include "shared/words.h"

namespace kivo {

void set_line(std::string_view text) {
    text = skip_white(text);
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return;
    // The line was expanded already: the value is taken as it stands.
    macro_define(text.substr(0, equals), std::string(skip_white(text.substr(equals + 1))), MF_NONE, PREC_SET);
}

void setenv_line(std::string_view text) {
    text = skip_white(text);
    if (text.find('=') == std::string_view::npos) return;
    size_t end = 0;
    while (end < text.size() && text[end] != '=' && !is_white(text[end])) ++end;
    std::string_view name = text.substr(0, end);
    // NAME=value, NAME = value and NAME value=... all name NAME; blanks
    // around the first `=` go.
    std::string_view rest = skip_white(text.substr(end));
    if (!rest.empty() && rest[0] == '=') rest = skip_white(rest.substr(1));
    environment().set(name, rest);
}

}  // namespace kivo
