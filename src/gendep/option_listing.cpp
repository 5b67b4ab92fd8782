#include "gendep/option_listing.h"

#include <cstdio>

#include "gendep/gendep_state.h"
#include "shared/settings.h"

namespace kivo::gendep {

void print_option_listing() {
    const GendepState& state = gendep_state();
    const GendepOptions& o = state.options;
    std::printf("\nOptions are:\n");
    if (o.c_mode) std::printf("\tc\tC-mode\n");
    const char* mode = o.dependency_mode == DEP_SYSTEM  ? "\td G\tGlobal"
                       : o.dependency_mode == DEP_LOCAL ? "\td L\tLocal"
                                                        : "\td N\tNo";
    std::printf("%s dependencies\n", mode);
    if (shared_settings().env_override) std::printf("\te\tenvironment macros have precedence\n");
    std::printf("\tf\tmakefile = %s\n", o.makefile_name.c_str());
    std::printf("\tt\ttemplate = %s\n", state.has_template ? state.template_path.c_str() : "");
    if (o.interactive) std::printf("\ti\tinteractive\n");
    if (o.library) std::printf("\tl\tlibrary makefile\n");
    if (o.quiet) std::printf("\tq\tquiet about unfound files\n");
    if (o.slow) std::printf("\ts\tslow but exact scanning\n");
    if (o.verbose) std::printf("\tv\tverbose during dependency generation\n");
    if (o.ignore_flags) std::printf("\tz\tignore GENDEP_FLAGS\n");
    if (o.c_mode && !(shared_settings().debug_flags & GENDEP_DBG_NO_TABLE_SIZES)) {
        unsigned m = o.define_table_size / 1024;
        long n = static_cast<long>(o.string_table_size / 1024);
        std::printf("\t%%%u,%ld\tdefine table %uKb, string table %ldKb\n", m, n, m * 16, n);
    }
    std::printf("\n");
}

}  // namespace kivo::gendep
