/*
 * Carries out echo, set, ver, cls and vol, and hands the file commands on by name. Results go to
 * standard output and problems to say(). The echo switch is kept in the shared KcmdState, so it
 * outlasts the command.
 */
#include "kcmd/internal_commands.h"

#include <cstdio>
#include <string>

#include "kcmd/kcmd_state.h"
#include "kcmd/line_parse.h"
#include "kcmd/messages.h"
#include "kcmd/variables.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/std_handles.h"

namespace kivo {
namespace {

void ver_command() { write_standard_output("\n" + version_banner() + "\n\n"); }

void cls_command() {
    // The sequences move the cursor home and clear the screen; a file or pipe would get them as
    // stray bytes.
    if (standard_output_is_terminal()) write_standard_output("\033[H\033[2J");
}

}  // namespace

std::string version_banner() {
    OsVersion v = os_version();
    char text[64];
    // The minor number has at least two digits: 5 and 0 give 5.00.
    std::snprintf(text, sizeof text, "KIVO KCMD Version %d.%02d", v.major, v.minor);
    return text;
}

void echo_command(std::string_view rest) {
    KcmdState& state = kcmd_state();
    if (trim(rest).empty()) {
        write_standard_output(state.echo_on ? "ECHO is on.\n" : "ECHO is off.\n");
        return;
    }
    // The one character that ended the name is not part of the text;
    // `echo.` thus prints an empty line.
    std::string_view text = rest;
    // A quote that ended the name belongs to the text: `echo"hi"` prints `"hi"`. Only one
    // character goes, so further leading blanks are printed.
    if (text[0] != '"') text.remove_prefix(1);
    // A blank must follow the name for on and off to act as a switch: `echo.off` prints off.
    if (is_blank(rest[0])) {
        std::string word = lower(trim(text));
        if (word == "on" || word == "off") {
            state.echo_on = word == "on";
            return;
        }
    }
    std::string line(text);
    line += '\n';
    write_standard_output(line);
}

void set_command(std::string_view rest) {
    std::string_view text = trim_left(rest);
    if (text.empty()) {
        std::string all;
        for (const auto& entry : environment().entries()) all += entry + "\n";
        write_standard_output(all);
        return;
    }
    size_t eq = text.find('=');
    std::string_view name = eq == std::string_view::npos ? std::string_view() : trim(text.substr(0, eq));
    // This also catches a line without `=`, where eq + 1 below would wrap round to 0.
    if (name.empty()) {
        say("Syntax error");
        return;
    }
    // The first `=` divides and the value keeps its blanks: `set a = b=c` gives a the value `
    // b=c`.
    std::string_view value = text.substr(eq + 1);
    if (value.empty())
        unset_variable(name);
    else
        set_variable(name, value);
}

// Names are compared exactly, hence the lower case; an unknown name does nothing and reports
// nothing.
void run_internal_command(std::string_view name, std::string_view rest) {
    if (name == "echo")
        echo_command(rest);
    else if (name == "set")
        set_command(rest);
    else if (name == "cd" || name == "chdir")
        cd_command(rest);
    else if (name == "del" || name == "erase" || name == "delete")
        del_command(rest);
    else if (name == "copy")
        copy_command(rest);
    else if (name == "ren" || name == "rename")
        ren_command(rest);
    else if (name == "type")
        type_command(rest);
    else if (name == "md" || name == "mkdir")
        md_command(rest);
    else if (name == "rd" || name == "rmdir")
        rd_command(rest);
    else if (name == "cls")
        cls_command();
    else if (name == "ver")
        ver_command();
    else if (name == "vol")
        write_standard_output(" Volume in drive C has no label\n");
}

}  // namespace kivo
