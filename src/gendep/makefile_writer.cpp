/*
 * Builds the new makefile text in memory and then stores it. The template copy is read line by
 * line, definitions that gendep overrides are replaced, and the dependency lines of the objects
 * are appended. Dependencies are collected by walking the include trees with stamps, then sorted
 * by ranks worked out once for all objects. Only when the text is complete is the target touched:
 * standard output, a newly created file, or a replacement for the makefile found at the start.
 */
#include "gendep/makefile_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "gendep/file_items.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/line_scan.h"
#include "gendep/list_macros.h"
#include "gendep/logical_lines.h"
#include "gendep/messages.h"
#include "gendep/streams.h"
#include "gendep/template_reader.h"
#include "platform/console.h"
#include "platform/exclusive_file.h"
#include "platform/file_replacement.h"
#include "platform/fs.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo::gendep {
namespace {

std::string_view trimmed(std::string_view text) {
    text = skip_white(text);
    while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
    return text;
}

// The macro whose definition line this is, when gendep rewrites it.
const Macro* rewritten_macro(std::string_view text) {
    // A directive character or a `#` ahead of the separator ends the scan, so such lines are left
    // as they are.
    LineScan scan = scan_line(text, gendep_state().directive_char, true);
    if (scan.shape != LineShape::definition) return nullptr;
    std::size_t at = scan.position;
    // In `A += b` the `=` is at 3 with `+` before it; appending and `:=` definitions are copied
    // unchanged.
    if (at > 0 && (text[at - 1] == '+' || text[at - 1] == ':')) return nullptr;
    const Macro* m = macro_lookup(trimmed(text.substr(0, at)), true);
    if (!m) return nullptr;
    // A macro at command-line precedence replaces the template's line only with -m; one of higher
    // precedence does so without it.
    bool replace =
        m->precedence > PREC_COMMAND_LINE || (m->precedence == PREC_COMMAND_LINE && gendep_options().macro_replace);
    return replace ? m : nullptr;
}

// Every distinct name an object depends on, in name order. Each walk
// stamps the nodes and items it meets, so shared subtrees are taken once.
// One set serves every object in turn, its buffers kept between them.
class DependencySet {
public:
    void collect(DependencyNode* first) {
        // A new number for each walk makes all earlier marks stale without clearing them. The
        // counter belongs to the run, so separate sets do not reuse each other's numbers; unmarked
        // nodes hold 0 and the first walk is 1.
        walk_ = ++gendep_run().dependency_walks;
        items_.clear();
        std::vector<DependencyNode*>& pending = pending_;
        pending.assign(1, first);
        while (!pending.empty()) {
            DependencyNode* node = pending.back();
            pending.pop_back();
            // A node met again brings only what it brought the first time:
            // its children and later siblings were taken then.
            for (; node && node->walk_mark != walk_; node = node->next) {
                node->walk_mark = walk_;
                if (node->item && node->item->walk_mark != walk_) {
                    node->item->walk_mark = walk_;
                    items_.push_back(node->item);
                }
                if (node->children) {
                    // The sibling is pushed first so that the children are popped first. Headers
                    // are thus met in the order of inclusion, each before what it includes, and
                    // the explicit stack keeps deep nesting off the call stack.
                    if (node->next) pending.push_back(node->next);
                    pending.push_back(node->children);
                    break;
                }
            }
        }
    }

    // Items may still share a written name (two VPATH directories).
    const std::vector<std::string_view>& names() {
        NameOrder order{shared_settings().ignore_case};
        std::vector<std::string_view>& names = names_;
        names.clear();
        names.reserve(items_.size());
        if (items_.size() <= DEPENDENCY_NAMES_MAX) {
            // Rank 0 means that NameRanks did not number the item; a single one sends the whole
            // object to the slower sort by name.
            bool ranked = std::all_of(items_.begin(), items_.end(), [](const FileItem* i) { return i->name_rank; });
            if (ranked) {
                std::sort(items_.begin(), items_.end(),
                          [](const FileItem* a, const FileItem* b) { return a->name_rank < b->name_rank; });
                std::uint32_t last = 0;
                for (const FileItem* item : items_) {
                    // Equal ranks mean equal written names and are adjacent after the sort, so one
                    // of them is written. Ranks start at 1, so the initial 0 matches none.
                    if (item->name_rank != last) names.push_back(item->written_name());
                    last = item->name_rank;
                }
                return names;
            }
            for (const FileItem* item : items_) names.push_back(item->written_name());
            std::sort(names.begin(), names.end(), order);
            // Equality is derived from the sort order, so that names differing only in case are
            // merged exactly when case is ignored.
            auto same = [&order](std::string_view a, std::string_view b) { return !order(a, b) && !order(b, a); };
            names.erase(std::unique(names.begin(), names.end(), same), names.end());
            return names;
        }
        // Past the limit the names met first are the ones kept.
        std::set<std::string_view, NameOrder> kept(order), dropped(order);
        // Items are taken in the order met, not sorted, since that decides which names survive.
        // The second set limits the warnings to one for each distinct name left out.
        for (const FileItem* item : items_) {
            std::string_view name = item->written_name();
            if (kept.count(name)) continue;
            if (kept.size() >= DEPENDENCY_NAMES_MAX) {
                if (dropped.insert(name).second)
                    gendep_warning("dependencies overflow.  Max %d", static_cast<int>(DEPENDENCY_NAMES_MAX + 1));
                continue;
            }
            kept.insert(name);
        }
        names.assign(kept.begin(), kept.end());
        return names;
    }

private:
    std::uint32_t walk_ = 0;
    std::vector<const FileItem*> items_;
    std::vector<DependencyNode*> pending_;
    std::vector<std::string_view> names_;
};

// Numbers the scanned headers in the order of their written names (equal
// names alike), so that each object's names sort as numbers.
class NameRanks {
public:
    NameRanks() {
        for (FileItem& item : file_lists().scanned_headers) items_.push_back(&item);
        NameOrder order{shared_settings().ignore_case};
        std::sort(items_.begin(), items_.end(), [&order](const FileItem* a, const FileItem* b) {
            return order(a->written_name(), b->written_name());
        });
        std::uint32_t rank = 0;
        const FileItem* previous = nullptr;
        for (FileItem* item : items_) {
            // The rank rises only when the written name does: `A.H`, `A.H`, `B.H` get 1, 1, 2.
            if (!previous || order(previous->written_name(), item->written_name())) ++rank;
            item->name_rank = rank;
            previous = item;
        }
    }
    ~NameRanks() {
        // Ranks hold only while this object exists, so it must outlive the names() calls that use
        // them; afterwards items count as unranked again.
        for (FileItem* item : items_) item->name_rank = 0;
    }
    NameRanks(const NameRanks&) = delete;
    NameRanks& operator=(const NameRanks&) = delete;

private:
    std::vector<FileItem*> items_;
};

// The caller passes the system's text because it has to be fetched before any cleanup can change
// the last error.
[[noreturn]] void write_failure(const std::string& name, const std::string& system_text) {
    console().flush_output();
    print_error("%s: %s\n", name.c_str(), system_text.c_str());
    gendep_fatal("can't write `%s'", name.c_str());
}

// Writes through a replacement beside an existing file, or creates it.
void store_makefile(const std::string& name, const std::string& text) {
    if (name == "-") {
        console().write_output(text);
        console().flush_output();
        return;
    }
    const std::optional<FileIdentity>& found = gendep_state().makefile_identity;
    if (!found) {
        // A new makefile is created exclusively: a name that something
        // (a link, say) has taken since the start is never written through.
        TempFileResult made = create_exclusive_file(file_system().host_name(name), 0666);
        if (!made.file) {
            // Puts the error of the creation in place for the report that follows.
            errno = made.error;
            stream_open_failure(name, "w");
        }
        std::unique_ptr<OpenFile> out = file_system().through_descriptor(made.file->descriptor());
        if (!out || !out->write(text.data(), text.size())) {
            std::string system_text = last_error_text();
            // Both handles are closed before the removal, since some systems refuse to delete an
            // open file.
            out.reset();
            made.file.reset();
            file_system().remove_file(name);  // no half-made makefile
            write_failure(name, system_text);
        }
        return;
    }
    bool opened = false, written = false;
    std::string system_text, kept;
    {
        // Gone before any report, which ends the process without unwinding.
        FileReplacement replacement(name, found);
        opened = replacement.file() != nullptr;
        ReplaceResult result = ReplaceResult::failed;
        if (opened && replacement.file()->write(text.data(), text.size())) result = replacement.commit();
        written = result == ReplaceResult::done;
        // The name is copied out because the replacement object is gone by the time of the report.
        if (result == ReplaceResult::changed) kept = replacement.temporary_name();
        // Taken inside the block, before the destructor's work can change the last error.
        if (!opened || !written) system_text = last_error_text();
    }
    // This comes first: when opening failed, written is false as well, and the later test would
    // report a write failure.
    if (!opened) stream_open_failure(name, "w", system_text);
    // Someone else put another file under the name since it was read: it
    // is left alone, and so is the new text.
    if (!kept.empty())
        gendep_fatal("`%s' was replaced while being rewritten; new text left in `%s'", name.c_str(), kept.c_str());
    if (!written) write_failure(name, system_text);
}

}  // namespace

std::string definition_text(const Macro& macro) {
    std::string out = macro.name;
    std::size_t length = macro.name.size();
    std::size_t column;
    if (length < 16) {
        // Tabs bring the `=` to column 16 for each name shorter than that: length 4 gives (23 - 4)
        // / 8 = 2 tabs, length 15 gives 1. The `=` itself makes 17.
        out.append((23 - length) / 8, '\t');
        column = 17;
    } else {
        column = length + 1;
    }
    out += '=';
    FileList* list = file_list_of(macro);
    if (!list) {
        out += ' ';
        if (macro.value) out += *macro.value;
        out += '\n';
        return out;
    }
    for (const FileItem& item : *list) {
        std::string_view name = item.written_name();
        // Counts the blank and the name before adding them. A name too long for any line is still
        // written whole, on a line of its own; two tabs and a blank make 17 columns again.
        if (name.size() + column + 1 > WRAP_COLUMN) {
            out += " \\\n\t\t ";
            column = 17;
        }
        out += ' ';
        out += name;
        column += name.size() + 1;
    }
    out += '\n';
    return out;
}

std::string rewritten_template(std::string_view copy) {
    std::string out;
    out.reserve(copy.size());
    ReadPass pass;
    LineReader reader(copy);
    LogicalLine line;
    while (reader.next(line)) {
        const Macro* replaced = nullptr;
        std::string_view text = line.text;
        // After a rule, an indented line is a command: it is copied without being examined, so an
        // `=` in it is not taken for a definition.
        bool shell_line = pass.command_mode && !line.raw.empty() && is_white(line.raw[0]);
        if (!shell_line) {
            std::string_view rest = skip_white(text);
            // handle() is called first, for inactive sections too, because a directive there may
            // end the section. Other lines of an inactive section are copied as they stand and
            // leave command_mode alone.
            if (!pass.conditionals.handle(rest) && pass.conditionals.active()) {
                LineScan scan = scan_line(rest, gendep_state().directive_char, true);
                if (scan.shape == LineShape::rule) pass.command_mode = true;
                if (scan.shape == LineShape::definition) {
                    pass.command_mode = false;
                    replaced = rewritten_macro(rest);
                }
            }
        }
        if (replaced)
            out += definition_text(*replaced);
        else
            out += line.raw;
    }
    return out;
}

std::string dependency_lines() {
    std::string out;
    FileList& objs = file_lists().objs;
    // Built before the first object and kept to the end of the function, since set.names() relies
    // on the ranks.
    NameRanks ranks;
    DependencySet set;
    // Counts the objects still to come, those without includes too; it decides on the blank line
    // between entries.
    std::size_t remaining = objs.size();
    for (const FileItem& obj : objs) {
        --remaining;
        if (!obj.deps) continue;
        std::string_view name = obj.written_name();
        out += name;
        out += ':';
        std::size_t column;
        // Six characters and the colon still end before the tab stop, so the first name starts
        // after column 8 as on continuation lines. Columns count from 1 here: `a.obj:` and a tab
        // lead to 9, while a ten-character name leads to 12.
        if (name.size() <= 6) {
            out += '\t';
            column = 9;
        } else {
            column = name.size() + 2;
        }
        set.collect(obj.deps);
        for (std::string_view dep : set.names()) {
            if (dep.size() + column + 1 > WRAP_COLUMN) {
                out += " \\\n\t";
                column = 9;
            }
            out += ' ';
            out += dep;
            column += dep.size() + 1;
        }
        out += '\n';
        if (remaining > 0) out += '\n';
    }
    return out;
}

namespace {

// The copy as written, read back through the descriptor that made it.
std::string temp_copy_text() {
    GendepState& state = gendep_state();
    // Without a template copy the makefile consists of the dependency lines alone, if those are
    // wanted.
    if (!state.temp_copy) return std::string();
    std::optional<std::string> text = state.temp_copy->read_all();
    if (!text) {
        print_system_error(state.temp_copy->name());
        gendep_fatal("can't read `%s'", state.temp_copy->name().c_str());
    }
    return std::move(*text);
}

}  // namespace

void write_makefile() {
    GendepState& state = gendep_state();
    const GendepOptions& options = state.options;
    const std::string& name = options.makefile_name;
    if (options.verbose) {
        print_output("Writing %s ... ", name.c_str());
        console().flush_output();
    }
    // The copy is read and rewritten before store_makefile opens anything, so a read failure ends
    // the run with the existing makefile untouched.
    std::string text = rewritten_template(temp_copy_text());
    if (options.dependency_mode != DEP_NONE) {
        if (options.verbose) {
            print_output("dependencies ... ");
            console().flush_output();
        }
        text += dependency_lines();
    }
    store_makefile(name, text);
    if (options.verbose) print_output("done.\n");
}

}  // namespace kivo::gendep
