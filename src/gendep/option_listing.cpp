/*
 * Prints the options in force to standard output, taking them from the run's state and the shared
 * settings; switches that are off are left out, while the dependency mode, makefile and template
 * lines appear every time, the template's with an empty name when there is none.
 */
#include "gendep/option_listing.h"

#include <cstdio>

#include "gendep/gendep_state.h"
#include "platform/console.h"
#include "shared/settings.h"

namespace kivo::gendep {

void print_option_listing() {
    const GendepState& state = gendep_state();
    const GendepOptions& o = state.options;
    print_output("\nOptions are:\n");
    if (o.c_mode) print_output("\tc\tC-mode\n");
    const char* mode = o.dependency_mode == DEP_SYSTEM  ? "\td G\tGlobal"
                       : o.dependency_mode == DEP_LOCAL ? "\td L\tLocal"
                                                        : "\td N\tNo";
    print_output("%s dependencies\n", mode);
    if (shared_settings().env_override) print_output("\te\tenvironment macros have precedence\n");
    print_output("\tf\tmakefile = %s\n", o.makefile_name.c_str());
    print_output("\tt\ttemplate = %s\n", state.has_template ? state.template_path.c_str() : "");
    if (o.interactive) print_output("\ti\tinteractive\n");
    if (o.library) print_output("\tl\tlibrary makefile\n");
    if (o.quiet) print_output("\tq\tquiet about unfound files\n");
    if (o.slow) print_output("\ts\tslow but exact scanning\n");
    if (o.verbose) print_output("\tv\tverbose during dependency generation\n");
    if (o.ignore_flags) print_output("\tz\tignore GENDEP_FLAGS\n");
    // Table sizes matter only in C-mode, and one debug flag hides them.
    if (o.c_mode && !(shared_settings().debug_flags & GENDEP_DBG_NO_TABLE_SIZES)) {
        // With a define_table_size of 4096 and a string_table_size of 65536, m is 4 and n is 64,
        // and the line reads "%4,64", define table 64Kb, string table 64Kb.
        unsigned m = o.define_table_size / 1024;
        long n = static_cast<long>(o.string_table_size / 1024);
        print_output("\t%%%u,%ld\tdefine table %uKb, string table %ldKb\n", m, n, m * 16, n);
    }
    print_output("\n");
}

}  // namespace kivo::gendep
