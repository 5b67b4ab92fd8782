/*
 * Runs the steps from the option words to the written makefile, sharing their results through the
 * run's state. The order matters: each step reads macros, options or lists that earlier ones have
 * set. Interrupts end the run until the makefile is written, and from then on they are ignored.
 */
#include "gendep/driver.h"

#include "gendep/builtins.h"
#include "gendep/command_line.h"
#include "gendep/extensions.h"
#include "gendep/gendep_state.h"
#include "gendep/interactive.h"
#include "gendep/list_macros.h"
#include "gendep/makefile_writer.h"
#include "gendep/messages.h"
#include "gendep/option_listing.h"
#include "gendep/scan.h"
#include "gendep/source_lists.h"
#include "gendep/temp_copy.h"
#include "gendep/template_choice.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/interrupt_exit.h"
#include "platform/signals.h"
#include "shared/long_options.h"
#include "shared/settings.h"

namespace kivo::gendep {
namespace {

constexpr LongOption GENDEP_LONG_OPTIONS[] = {{"help", false}, {"version", false}};

// --help and --version, a Linux extension, answer and exit 0.
void apply_long_options(std::vector<std::string>& words) {
    LongOptionScan scan = take_long_options(words, GENDEP_LONG_OPTIONS, GENDEP_OPTIONS, gendep_state().switch_char);
    // A fault is looked at before the options found, so it ends in the usage text even beside
    // --help. Of several options found, only the first is answered.
    if (scan.fault) {
        gendep_warning("Unknown option `%s'", scan.fault->c_str());
        print_usage_and_exit();
    }
    if (scan.found.empty()) return;
    if (scan.found.front().name == "help")
        print_usage_text();
    else
        print_banner();
    gendep_cleanup_exit(0);
}

// Streams are left to the system to close; the copy must not outlive us.
void on_interrupt() { exit_from_interrupt(1); }

}  // namespace

int gendep_main(std::vector<std::string> words) {
    // From the start: an interrupt while the makefile and template are
    // read ends with status 1 (and, once it exists, without the copy).
    set_interrupt_handler(on_interrupt);
    install_gendep_reporter();
    GendepState& state = gendep_state();
    if (!words.empty()) state.program_name = words[0];
    // Set before any words are read, since the long options and both passes scan with it.
    state.switch_char = host_switch_char();
    apply_long_options(words);

    first_option_pass(words);
    // The first pass has to come before this, as its -# list can turn the banner off.
    if (!(shared_settings().debug_flags & GENDEP_DBG_NO_BANNER)) print_banner();

    define_internal_macros(state.program_name);
    define_gendep_builtins();
    read_init_file();
    define_c_header_path();
    // Drops the -v of the first pass; the listing below depends on GENDEP_FLAGS and the command
    // line, which are read next.
    state.options.verbose = false;

    if (!state.options.ignore_flags) process_macro_words("GENDEP_FLAGS", WordsOrigin::flags_macro);
    // Read after GENDEP_FLAGS, so its -f, -t and -d win.
    process_words(words, WordsOrigin::command_line);
    define_list_macros();
    choose_makefile_and_template();
    if (state.options.verbose) print_option_listing();

    set_interrupt_handler(on_interrupt);
    create_temp_copy();
    if (state.options.interactive) ask_interactive_questions();
    setup_extensions();
    // Project words from GENDEP_SRCS replace those of GENDEP_FLAGS, but never those of the command
    // line.
    if (!state.project_words_from_command_line) process_macro_words("GENDEP_SRCS", WordsOrigin::srcs_macro);
    build_source_lists(state.project_words);
    if (state.options.dependency_mode != DEP_NONE) scan_dependencies();
    define_list_macros();

    // From here an interrupt cannot stop the run with the makefile half written.
    ignore_interrupts();
    write_makefile();
    if (state.temp_copy) {
        // The name comes from the object, so the file is removed before reset destroys it.
        file_system().remove_file(state.temp_copy->name());
        state.temp_copy.reset();
        set_file_removed_on_interrupt("");
    }
    return 0;
}

}  // namespace kivo::gendep
