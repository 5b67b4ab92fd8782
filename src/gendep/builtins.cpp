/*
 * Enters gendep's predefined macros and finds and reads the initialisation file. The definitions
 * are plain macro_define calls whose values may hold references to other macros as text.
 * define_c_header_path checks for an existing .HDRPATH.c before it adds one, so it has to run
 * after read_init_file for a definition in that file to count. The init file's name comes from
 * find_init_file, where an empty name and no name mean different things.
 */
#include "gendep/builtins.h"

#include <string_view>

#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/search.h"
#include "gendep/streams.h"
#include "gendep/template_reader.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shared/macros.h"
#include "shared/paths.h"

namespace kivo::gendep {
namespace {

// The last path component without its extension.
std::string program_base_name(std::string_view path) {
    // Both slashes and the drive colon end the directory part, and the dot is looked for only
    // after that cut: "C:\BIN.X\GENDEP.EXE" gives "GENDEP", and a dot in a directory name does no
    // harm.
    std::size_t cut = path.find_last_of("\\/:");
    if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

}  // namespace

void define_internal_macros(const std::string& argv0) {
    constexpr std::uint16_t dynamic_hidden = MF_DYNAMIC | MF_HIDDEN;
    // Defined without a value; ScopedAtValue sets it for the length of a scope and then puts the
    // old state back.
    macro_define("@", std::nullopt, dynamic_hidden, PREC_INTERNAL);
    macro_define("<", std::nullopt, dynamic_hidden, PREC_INTERNAL);
    macro_define("&", std::nullopt, dynamic_hidden, PREC_INTERNAL);
    macro_define("?", std::nullopt, MF_NEWER | dynamic_hidden, PREC_INTERNAL);
    macro_define("^", std::nullopt, MF_ALL | dynamic_hidden, PREC_INTERNAL);
    // The value is the text of a reference to ^, not a copy of what ^ holds now. The dotted names
    // below work the same way.
    macro_define("**", std::string("$^"), dynamic_hidden, PREC_INTERNAL);
    macro_define("%", std::nullopt, dynamic_hidden, PREC_INTERNAL);
    macro_define("*", std::string(), MF_ROOT | dynamic_hidden, PREC_INTERNAL);
    macro_define(".TARGET", std::string("$@"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".IMPLICIT", std::string("$<"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".VERSION", std::string("$&"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".NEWER", std::string("$?"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".ALL", std::string("$^"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".LIBRARY", std::string("$@"), dynamic_hidden, PREC_INTERNAL);
    macro_define(".MODULE", std::string("$%"), dynamic_hidden, PREC_INTERNAL);
    macro_define("MAKEFILE", std::string(), MF_MAKEFILE | MF_DYNAMIC, PREC_INTERNAL);
    macro_define("d", std::string("defined"), MF_NONE, PREC_MAKEFILE);
    macro_define("RETURN", std::string("\n"), MF_NONE, PREC_MAKEFILE);
    macro_define("SPACE", std::string(" "), MF_NONE, PREC_MAKEFILE);
    macro_define("status", std::string("none yet"), MF_NONE, PREC_INTERNAL);
    // CWD is empty when the current directory can't be had.
    macro_define("CWD", file_system().current_directory().value_or(""), MF_NONE, PREC_INTERNAL);
    OsVersion version = os_version();
    macro_define("OSVERSION", std::to_string(version.major), MF_NONE, PREC_MAKEFILE);
    macro_define("OSRELEASE", std::to_string(version.minor), MF_NONE, PREC_MAKEFILE);
    // Above major version 2 the name follows the program file, so a renamed program gets its new
    // name here; otherwise it is fixed.
    macro_define("GENDEP", version.major > 2 ? program_base_name(argv0) : std::string("gendep"), MF_NONE,
                 PREC_MAKEFILE);
}

void define_gendep_builtins() {
    apply_suffixes(".exe .obj .c .asm .for");
    struct Definition {
        const char* name;
        const char* value;
    };
    // In the .HDR patterns the group \(...\) encloses the header name. .HDRPATH.cxx refers to
    // .HDRPATH.c, which is not in this table: define_c_header_path supplies it if nothing else
    // has.
    static const Definition definitions[] = {
        {".BUILD.obj", ".c .cxx .for .f .asm .cob .bas"},
        {".BUILD.tpu", ".pas"},
        {".TYPE.SRC", ".c .cxx .for .f .asm .cob .bas .pas"},
        {".TYPE.HDR", ".h .hxx .mac .inc"},
        {".TYPE.C", ".c .cxx .y"},
        {".HDR.for", R"(^[ \t]*[Ii][Nn][Cc][Ll][Uu][Dd][Ee][ \t]*['"]\(.*\)['"])"},
        {".HDR.f", "$(.HDR.for)"},
        {".HDRPATH.for", "."},
        {".HDRPATH.f", "$(.HDRPATH.for)"},
        {".HDR.asm", R"(^[ \t]*include[ \t]+\([^ \t]+\))"},
        {".HDRPATH.asm", "$(AFLAGS,M^/I,S///) ."},
        {".HDR.pas", R"({.*$$I[ \t]+\([^ \t}]*\))"},
        {".HDRPATH.pas", "$(@,D) $(PFLAGS,M^[-/]I,S///)"},
        {".HDRPATH.cxx", "$(.HDRPATH.c)"},
        {"KIVO", "1"},
        {"GENDEPVERSION", "307"},
        {"OS", "MSDOS"},
    };
    for (const Definition& d : definitions) macro_define(d.name, std::string(d.value), MF_NONE, PREC_MAKEFILE);
}

void define_c_header_path() {
    if (macro_lookup(".HDRPATH.c", true)) return;
    const char* flags = macro_lookup("GENDEP_CFLAGS", true) ? "GENDEP_CFLAGS" : "CFLAGS";
    const char* global = macro_lookup("GENDEP_CGLOBAL", true) ? "GENDEP_CGLOBAL" : "INCLUDE";
    // The two choices are independent. With neither GENDEP_ macro defined the value is "$(@,D)
    // $(CFLAGS,M^[/-]I,S///) | $(INCLUDE,;= )"; defining only GENDEP_CFLAGS changes the first name
    // and leaves INCLUDE.
    std::string value = "$(@,D) $(" + std::string(flags) + ",M^[/-]I,S///) | $(" + global + ",;= )";
    macro_define(".HDRPATH.c", value, MF_NONE, PREC_MAKEFILE);
}

std::optional<std::string> find_init_file() {
    const GendepOptions& options = gendep_options();
    if (options.init_file) return *options.init_file;
    if (auto configured = environment().get("KIVOMAKECFG")) {
        // Leading white space is dropped. A setting of nothing but white space gives the empty
        // string, which stops the search instead of falling through to make.ini.
        std::size_t start = configured->find_first_not_of(" \t\n\v\f\r");
        return start == std::string::npos ? std::string() : configured->substr(start);
    }
    const char* name = "make.ini";
    // A directory called make.ini does not count, and the search goes on to INIT.
    if (auto status = file_system().status(name); status && !status->is_directory) return std::string(name);
    if (auto init = environment().get("INIT"))
        for (const std::string& dir : split_environment_list(*init))
            if (directory_holds(dir, name)) return join_directory(dir, name);
    return std::nullopt;
}

void read_init_file() {
    std::optional<std::string> name = find_init_file();
    if (name && name->empty()) return;  // asked for no file
    std::optional<std::string> content;
    // A name that was not found and a file that can't be read both leave the content unset and end
    // in the same warning; the run goes on without the file.
    if (name) content = read_text_file(*name);
    if (!content) {
        gendep_warning("can't read initialization file `%s'", name ? name->c_str() : "(none)");
        return;
    }
    ReadPass pass;
    read_file_text(*name, *content, nullptr, pass);
}

}  // namespace kivo::gendep
