/*
 * Prepares what make knows before it reads a makefile: internal macros, built-in rules and the
 * initialisation file. init_builtins defines the macros and keeps pointers to the changing ones in
 * the shared builtin state. read_init_file then passes the built-in lines and the chosen file to
 * the reader, with the target table marked so that makefiles can override those definitions. The
 * path search at the end serves the lookup through INIT and also has a mode for finding programs.
 */
#include "make/driver/builtins.h"

#include <cstdio>

#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/reader/classify.h"
#include "make/reader/reader.h"
#include "make/reader/reader_state.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/paths.h"
#include "shared/words.h"

namespace kivo {

char get_switch_char() { return host_switch_char(); }

namespace {

constexpr std::uint16_t DYNAMIC_HIDDEN = MF_DYNAMIC | MF_HIDDEN;

// The directory is cut first so that a dot in it is not taken for the extension: `/opt/v1.2/kmake`
// gives `kmake`. Only the last extension goes, so `a.b.exe` gives `a.b`.
std::string make_name_from(std::string_view argv0) {
    size_t cut = argv0.find_last_of("\\:/");
    std::string_view file = cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1);
    size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) file = file.substr(0, dot);
    return std::string(file);
}

// The position in this list is the line number reported for errors in it. Keep BUILTIN_LINE_COUNT
// equal to the number of entries: too many do not compile, but too few leave null pointers at the
// end, which read_init_file would hand to classify_line.
const char* const builtin_lines[BUILTIN_LINE_COUNT] = {
    ".SUFFIXES: .lib .exe .obj .c .asm",
    "KIVO=1",
    "MAKEVERSION=526",
    "*B=$(*,B)",
    "*D=$(*,D)",
    "*F=$(*,F)",
    "*E=$(*,E)",
    "*R=$(*,R)",
    "<B=$(<,B)",
    "<D=$(<,D)",
    "<F=$(<,F)",
    "<E=$(<,E)",
    "<R=$(<,R)",
    "?B=$(?,B)",
    "?D=$(?,D)",
    "?F=$(?,F)",
    "?E=$(?,E)",
    "?R=$(?,R)",
    "@B=$(@,B)",
    "@D=$(@,D)",
    "@F=$(@,F)",
    "@E=$(@,E)",
    "@R=$(@,R)",
    "CC=cl",
    "AS=masm",
    OS2_BUILD ? "OS=OS2" : "OS=MSDOS",
    ".c.obj:;$(CC) $(CFLAGS) -c $<",
    ".for.obj:;$(FC) $< $(FFLAGS)",
    ".asm.obj:;$(AS) $(AFLAGS) -c $*",
    ".obj.exe:;$(LINKER) $<,$@ $(LDFLAGS);",
};

bool exists_as_file(std::string_view name) {
    auto status = file_system().status(name);
    return status && !status->is_directory;
}

}  // namespace

const char* builtin_line(int number) {
    return number >= 1 && number <= BUILTIN_LINE_COUNT ? builtin_lines[number - 1] : nullptr;
}

void init_builtins(const char* argv0) {
    DynamicMacros& d = builtin_state().dynamic;
    // The macros whose pointers are kept in `d` start without a value, apart from `status` and
    // `CWD`. The long names, such as `.TARGET`, are defined as text that refers to the short ones,
    // so they need no pointer of their own.
    d.target = macro_define("@", std::nullopt, DYNAMIC_HIDDEN, PREC_INTERNAL);
    d.implicit = macro_define("<", std::nullopt, DYNAMIC_HIDDEN, PREC_INTERNAL);
    d.version = macro_define("&", std::nullopt, DYNAMIC_HIDDEN, PREC_INTERNAL);
    d.newer = macro_define("?", std::nullopt, MF_NEWER | DYNAMIC_HIDDEN, PREC_INTERNAL);
    d.all = macro_define("^", std::nullopt, MF_ALL | DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define("**", "$^", DYNAMIC_HIDDEN, PREC_INTERNAL);
    d.member = macro_define("%", std::nullopt, DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define("*", "", MF_ROOT | DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".TARGET", "$@", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".IMPLICIT", "$<", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".VERSION", "$&", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".NEWER", "$?", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".ALL", "$^", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".LIBRARY", "$@", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define(".MODULE", "$%", DYNAMIC_HIDDEN, PREC_INTERNAL);
    macro_define("MAKEFILE", "", MF_MAKEFILE | MF_DYNAMIC, PREC_INTERNAL);
    macro_define("d", "defined", MF_NONE, PREC_MAKEFILE);
    macro_define("RETURN", "\n", MF_NONE, PREC_MAKEFILE);
    macro_define("SPACE", " ", MF_NONE, PREC_MAKEFILE);
    d.status = macro_define("status", "none yet", MF_NONE, PREC_INTERNAL);
    // The whole directory: a cut name would send commands elsewhere.
    d.cwd = macro_define("CWD", file_system().current_directory().value_or(""), MF_NONE, PREC_INTERNAL);

    BuiltinState& state = builtin_state();
    state.interpreter = environment().get("COMSPEC");
    // The interpreter's switch follows the host's switch character: `-C` for `-`, otherwise `/C`.
    state.interpreter_switch = get_switch_char() == '-' ? "-C" : "/C";

    OsVersion version = os_version();
    macro_define("OSVERSION", std::to_string(version.major), MF_NONE, PREC_MAKEFILE);
    macro_define("OSRELEASE", std::to_string(version.minor), MF_NONE, PREC_MAKEFILE);
    // Below major version 3 the name is fixed as `make` and argv0 is not looked at; a null argv0
    // gives `make` too.
    macro_define("MAKE", version.major < 3 ? std::string("make") : make_name_from(argv0 ? argv0 : "make"), MF_MAKE,
                 PREC_MAKEFILE);
}

void read_init_file(const std::optional<std::string>& name) {
    SourceLocation& here = current_location();
    // A copy, because `here` refers to the live location, which is overwritten below and must be
    // put back for later messages.
    SourceLocation saved = here;
    TargetTable& targets = target_table();
    // Records defined from here on carry TS_FROM_INIT, which lets a later `:` line in a makefile
    // replace their commands.
    targets.reading_init_file = true;

    for (int number = 1; number <= BUILTIN_LINE_COUNT; ++number) {
        here.where = "internal";
        here.line = static_cast<unsigned>(number);
        classify_line(builtin_line(number));
    }

    std::string chosen;
    // The first source present decides: the given name, KIVOMAKECFG, `make.ini` in the current
    // directory, then the INIT directories. A KIVOMAKECFG that is set but blank still counts as
    // present, so no initialisation file is read.
    if (name) {
        chosen = *name;
    } else if (auto config = environment().get("KIVOMAKECFG")) {
        chosen = std::string(skip_white(*config));
    } else if (exists_as_file("make.ini")) {
        chosen = "make.ini";
    } else {
        auto init = environment().get("INIT");
        PathMatch found;
        if (init) {
            // INIT is a list from the environment: split as the host does.
            std::string list;
            // The parts are joined again with `;`, the one separator find_on_path knows: `/a` and
            // `/b` become `/a;/b`.
            for (const auto& part : split_environment_list(*init)) list += (list.empty() ? "" : ";") + part;
            found = find_on_path(list, "make.ini", false);
        }
        // With nothing found the plain name is still passed on, so read_makefile meets the missing
        // file.
        chosen = found.kind != FileKind::none ? found.path : "make.ini";
    }

    if (!std::string_view(chosen).empty() && !skip_white(chosen).empty()) {
        here.where = "internal";
        // The number after the last built-in line, 31, marks messages about opening the file
        // itself.
        here.line = BUILTIN_LINE_COUNT + 1;
        read_makefile(chosen, true);
    } else if (make_state().options.debug_trace) {
        print_output("*** NO INIT FILE ***\n");
    }

    targets.reading_init_file = false;
    here = saved;
    // Shell lines of a makefile cannot attach to a target of the init file.
    reader_state().current_targets.clear();
}

// Letter case does not matter: `.Exe` is an executable. A lone `.` is not empty and so counts as
// other.
FileKind extension_kind(std::optional<std::string_view> extension) {
    if (!extension || extension->empty()) return FileKind::no_extension;
    std::string upper(*extension);
    for (char& c : upper) c = fold_case(c);
    if (upper == ".BAT") return FileKind::batch;
    if (upper == ".EXE") return FileKind::executable;
    if (upper == ".COM") return FileKind::com;
    return FileKind::other;
}

namespace {

std::optional<std::string_view> extension_of(std::string_view name) {
    size_t cut = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a directory: `a.b/c` has no extension,
    // `a.b/c.obj` has `.obj`.
    if (dot == std::string_view::npos || (cut != std::string_view::npos && dot < cut)) return std::nullopt;
    return name.substr(dot);
}

}  // namespace

// An absent list finds nothing, but an empty one still has one element, which is tried. Directory
// order comes before extension order: for `a;b`, `a/x.bat` is taken ahead of `b/x.com`.
PathMatch find_on_path(std::optional<std::string_view> list, std::string_view name, bool program_mode) {
    if (!list) return {};
    size_t start = 0;
    for (;;) {
        size_t semicolon = list->find(';', start);
        std::string_view element =
            list->substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
        std::string candidate = join_directory(element, name);
        if (!program_mode) {
            if (exists_as_file(candidate)) return {extension_kind(extension_of(name)), candidate};
        } else if (extension_of(name)) {
            // In program mode a name with another extension, such as `x.txt`, is not found even
            // when the file exists.
            const FileKind kind = extension_kind(extension_of(name));
            const bool program = kind == FileKind::batch || kind == FileKind::com || kind == FileKind::executable;
            if (program && exists_as_file(candidate)) return {kind, candidate};
        } else {
            // Probing the program names is enough; no directory listing.
            for (const char* ext : {".com", ".exe", ".bat"})
                if (exists_as_file(candidate + ext)) return {extension_kind(ext), candidate + ext};
            // Tried last in each directory, so `x.com`, `x.exe` and `x.bat` there win over a bare
            // `x`, which must be marked executable.
            auto status = file_system().status(candidate);
            if (status && !status->is_directory && status->executable) return {FileKind::executable, candidate};
        }
        // Tested after the element is tried, so the last one, or the empty one after a trailing
        // `;`, is not skipped.
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    return {};
}

}  // namespace kivo
