/*
 * Turns command-line words into option flags, macro definitions and goals, and turns the flags
 * back into MFLAGS text. apply_options runs the scanner and hands each letter to apply_letter,
 * which writes to the make state, the shared settings and the target table's global attributes;
 * the words left over become definitions or goals. read_mflags sends a macro value down the same
 * path, and mflags_text reads the same flags back. first_pass tells the real command line from
 * MFLAGS: make_main sets it only around its first apply_options call, and -V and -j act
 * differently under it.
 */
#include "make/driver/command_line.h"

#include <algorithm>
#include <cstdio>

#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "platform/console.h"
#include "platform/jobserver.h"
#include "platform/process.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/options.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

// The number that may follow -j, in the same word or as the next word;
// without one, as many jobs as there are processors.
void apply_jobs(OptionScanner& scanner, const std::vector<std::string>& words) {
    // Counts the digits from the given index on; 0 when there are none.
    auto digits_at = [](const std::string& word, size_t from) {
        size_t end = from;
        while (end < word.size() && word[end] >= '0' && word[end] <= '9') ++end;
        return end - from;
    };
    std::string number;
    // The option string gives j no argument, so the number is picked out here and the scanner
    // moved past it by hand. For `-j4k' position is 2: the number is `4' and position becomes 3,
    // so k is still read as an option.
    if (scanner.position > 1) {  // letters follow -j in its word
        const std::string& word = words[scanner.optind];
        size_t count = digits_at(word, scanner.position);
        number = word.substr(scanner.position, count);
        scanner.position += count;
        // The word is used up, so the scanner must go on to the next one; position 1 is the state
        // in which no letters are left over from a word.
        if (scanner.position >= word.size()) {
            ++scanner.optind;
            scanner.position = 1;
        }
    } else if (scanner.optind < words.size() && !words[scanner.optind].empty() &&
               digits_at(words[scanner.optind], 0) == words[scanner.optind].size()) {
        // Only a word made up of digits alone is taken: after `-j 4' the 4 is the number, while in
        // `-j 4x' the second word stays where it is and the processor count is used.
        number = words[scanner.optind++];
    }
    unsigned jobs = 0;
    if (number.empty()) {
        jobs = processor_count();
    } else {
        // The cap is applied at each digit, so the value never grows past ten times MAX_JOBS plus
        // 9, however many digits are given.
        for (char c : number) jobs = std::min(MAX_JOBS, jobs * 10 + static_cast<unsigned>(c - '0'));
        // -j0 leaves the job count set before it unchanged.
        if (jobs == 0) {
            make_warning("Option `j' needs a number of jobs above 0");
            return;
        }
    }
    MakeState& state = make_state();
    // The cap is needed again here for the processor count, which has not been through the loop
    // above.
    state.options.jobs = std::min(jobs, MAX_JOBS);
    // A -j that comes from MFLAGS sets the count too, but is not marked as given on the command
    // line.
    if (state.first_pass) state.options.jobs_on_command_line = true;
}

void apply_letter(int letter, OptionScanner& scanner, const std::vector<std::string>& words) {
    MakeState& state = make_state();
    MakeOptions& o = state.options;
    std::uint16_t& global = target_table().global_attributes;
    switch (letter) {
        case 'z': break;  // see has_z_option
        // print_usage does not return, so control never reaches the next case.
        case 'h': print_usage();
        case 'V':
            print_banner();
            // A V in MFLAGS prints the banner and the run goes on.
            if (state.first_pass) exit_process(2);
            break;
        case 'f':
            if (o.makefile_list.size() < MAX_MAKEFILES)
                o.makefile_list.push_back(scanner.optarg);
            else
                make_warning("Too many makefiles, `%s' not read.  Max %d", scanner.optarg.c_str(),
                             static_cast<int>(MAX_MAKEFILES));
            break;
        case 'M':
            // Replaces the whole list: makefiles named by an earlier -f are dropped, while a later
            // -f adds to this one.
            o.makefile_list.assign(1, scanner.optarg);
            o.ms_compat = true;
            break;
        case 'b': o.init_file_name = scanner.optarg; break;
        case '#': apply_debug_list(scanner.optarg); break;
        case 'd':
            // Both are set: debug_trace makes mflags_text write the letter d, and the flag bit is
            // then masked out of the number there.
            o.debug_trace = true;
            shared_settings().debug_flags |= DBG_TRACE;
            break;
        case 'i': global |= ATTR_IGNORE; break;
        case 's': global |= ATTR_SILENT; break;
        case 'a':
        case 'u': o.all_targets = true; break;
        case 'e': shared_settings().env_override = true; break;
        case 'k': o.keep_going = true; break;
        case 'm': o.miser = true; break;
        case 'n': o.no_execute = true; break;
        case 'p': o.print_database = true; break;
        case 'q': o.query_only = true; break;
        case 'r': o.no_default_rules = true; break;
        case 't': o.touch_only = true; break;
        case 'D': o.dir_snapshot = true; break;
        case '1': o.overlay_exec = true; break;
        case 'j': apply_jobs(scanner, words); break;
        default:  // '?' and H
            make_warning("Unknown option `%c'", scanner.optopt);
            print_usage();
    }
}

}  // namespace

void apply_options(const std::vector<std::string>& words) {
    OptionScanner scanner;
    scanner.switch_char = make_state().switch_char;
    for (int letter; (letter = next_option(scanner, words, MAKE_OPTION_STRING)) != OPTIONS_END;)
        apply_letter(letter, scanner, words);
    for (size_t i = scanner.optind; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The first `=' splits the word, so `A=b=c' defines A as `b=c'. Words from MFLAGS come
        // through here as well and get the same command-line precedence.
        size_t equals = word.find('=');
        if (equals != std::string::npos)
            macro_define(std::string_view(word).substr(0, equals), word.substr(equals + 1), MF_NONE, PREC_COMMAND_LINE);
        else
            add_goal(word);
    }
}

// Applies nothing; make_main uses the answer to decide whether the MFLAGS macro is read at all.
bool has_z_option(const std::vector<std::string>& words) {
    OptionScanner scanner;
    scanner.switch_char = make_state().switch_char;
    for (int letter; (letter = next_option(scanner, words, MAKE_OPTION_STRING)) != OPTIONS_END;)
        if (letter == 'z') return true;
    return false;
}

void read_mflags(std::string_view value) {
    // The splitter works inside a writable buffer and is called with null to go on, so the copy
    // must live until the loop ends.
    std::string copy = expand_text(value);
    // Starts with one empty word, since apply_options does not look at words[0].
    std::vector<std::string> words(1);
    for (char* word = word_splitter(copy.data()); word; word = word_splitter(nullptr)) {
        // A parent make's pool is taken from MAKEFLAGS; its words here are no options.
        if (is_jobserver_word(word)) continue;
        // The empty first word is counted in size(), so up to 511 real words are kept; later ones
        // are dropped without a message.
        if (words.size() <= MFLAGS_MAX_WORDS) words.emplace_back(word);
    }
    apply_options(words);
}

// Builds a single word: tracing, keep-going and silent together give `-dks'. The options -b, -f,
// -j, -M and -1 have no letter here, so they are not passed on through this text.
std::string mflags_text() {
    const MakeState& state = make_state();
    const MakeOptions& o = state.options;
    std::uint16_t global = target_table().global_attributes;
    unsigned debug_flags = shared_settings().debug_flags;
    std::string letters;
    auto add = [&](bool on, char letter) {
        if (on) letters += letter;
    };
    add(o.debug_trace, 'd');
    add(shared_settings().env_override, 'e');
    add(global & ATTR_IGNORE, 'i');
    add(o.keep_going, 'k');
    add(o.no_execute, 'n');
    add(o.print_database, 'p');
    add(o.query_only, 'q');
    add(o.no_default_rules, 'r');
    add(global & ATTR_SILENT, 's');
    add(o.touch_only, 't');
    add(o.all_targets, 'a');
    add(o.ignore_mflags, 'z');
    add(o.dir_snapshot, 'D');
    add(o.miser, 'm');
    // The letter d already carries its trace bit back when MFLAGS is read.
    if (o.debug_trace) debug_flags &= ~DBG_TRACE;
    // Must come last, because # takes an argument and letters after it would be read as part of
    // that.
    if (debug_flags) letters += "#" + std::to_string(debug_flags);
    // Without any flag the text is empty, not a lone `-'.
    return letters.empty() ? std::string() : "-" + letters;
}

// make_main calls this after read_mflags, so the new value joins the flags of the command line
// with those of the old MFLAGS.
void set_mflags() { macro_define("MFLAGS", mflags_text(), MF_NONE, PREC_INTERNAL); }

void print_banner() {
    print_output("%s\n", MAKE_VERSION_LINE);
    print_output("%s\n\n", COPYRIGHT_LINE);
}

void print_usage_text() {
    static const char* const lines[] = {
        MAKE_VERSION_LINE,
        COPYRIGHT_LINE,
        "\nUsage: make [ options ] [ macro definitions ] [ targets ]\n",
        "[ options ] are zero or more of:",
        " -a\tAll targets get made, even those up to date.",
        " -b bf\tSpecify alternate init (builtins) file.",
        " -d\tDebug. Prints tracing information.",
        " -D\tDirectory snapshot. Enables snapshot of VPATHed directories.",
        " -f mf\tSpecify alternate makefile(s).",
        " -i\tIgnore exit codes for programs called from make.",
        " -k\tKeep going. On error, abandon work for current target only.",
        " -m\tMemory mizer. Reduce make's memory to a minimum by paging.",
        " -M\tMicrosoft make compatibility flag.",
        " -n\tNo execute. Only show the commands to be done.",
        " -p\tPrint macros, targets and rules.",
        " -q\tQuery. Exit code: 0 if nothing to do; 2 if makefile error; else 1.",
        " -r\tRemove default rules.",
        " -s\tSilent. Commands are not shown when executed.",
        " -t\tTouch. Update the time of any out of date targets.",
        " -z\tZero. Ignore the MFLAGS macro.",
    };
    // Each line is printed with its newline in front, so the last one stays open; print_linux_help
    // relies on that to add its own lines.
    for (const char* line : lines) {
        std::string_view text = line;
        if (OS2_BUILD && (text.starts_with(" -m\t") || text.starts_with(" -M\t"))) continue;
        print_output("\n%s", line);
    }
}

// Ends with status 2; apply_letter relies on it not returning.
void print_usage() {
    print_usage_text();
    exit_process(2);
}

}  // namespace kivo
