/*
 * Creates, finds and links the records that describe targets, their prerequisites and their
 * command lines. Names reach records through the table's index, while deques own the records,
 * links and lines, so pointers to them stay valid as more are added. Rule lines go through
 * define_target, and plain mentions through ensure_target; both rest on find_or_make. Nothing is
 * freed singly: replaced commands and unlinked prerequisites merely become unreachable from their
 * target.
 */
#include "make/core/targets.h"

#include "make/core/make_run.h"
#include "make/core/messages.h"
#include "shared/paths.h"

namespace kivo {

namespace {

// `.c.obj` and the like: starts with `.`, another `.` later, and no
// `\`, `:` or `/`.
bool looks_like_rule(std::string_view name) {
    // The second search starts at 1 so that the leading dot does not count: `.c` alone is no rule.
    return name.size() > 1 && name[0] == '.' && name.find('.', 1) != std::string_view::npos &&
           !has_directory_part(name);
}

bool is_member_name(std::string_view name) {
    size_t open = name.find('(');
    return open != std::string_view::npos && name.find(')', open + 1) != std::string_view::npos;
}

// Adds a record without entering it in the index; find_or_make does that through the index, and a
// chained `::` record stays out of it.
Target* new_record(NameText name, RuleColons colons) {
    TargetTable& t = target_table();
    Target& r = t.records.emplace_back();
    r.name = name;
    r.state = TS_OPEN;
    if (t.reading_init_file) r.state |= TS_FROM_INIT;
    if (is_member_name(name)) r.state |= TS_MEMBER;
    r.colons = colons;
    return &r;
}

// The record of `name`, made with `colons` when there is none: one lookup.
// Two records whose names fold alike are marked.
NameTable<Target>::Found find_or_make(std::string_view name, RuleColons colons) {
    auto found =
        target_table().index.find_or_create(name, [colons](NameText stored) { return new_record(stored, colons); });
    // Both records are marked, since a lookup by either spelling may reach the other one.
    if (found.twin) {
        found.twin->state |= TS_CASE_TWIN;
        found.record->state |= TS_CASE_TWIN;
    }
    return found;
}
}  // namespace

TargetTable& target_table() { return make_run().targets; }

std::uint16_t effective_attributes(const Target& t) {
    // attr_off wins over both sources: global 0x0180 with attr_off 0x0080 leaves 0x0100.
    return static_cast<std::uint16_t>((t.attr_on | target_table().global_attributes) & ~t.attr_off);
}

Target* find_target(std::string_view name) { return target_table().index.find(name); }

Target* ensure_target(std::string_view name) { return find_or_make(name, RuleColons::none).record; }

Target* define_target(std::string_view name, RuleColons colons) {
    if (colons == RuleColons::none) return ensure_target(name);
    TargetTable& table = target_table();
    auto [found, created, twin] = find_or_make(name, colons);
    if (!created) {
        // The name was only mentioned before; its record, with any links already pointing to it,
        // becomes the target.
        if (found->colons == RuleColons::none) {
            found->colons = colons;
            return found;
        }
        if (found->colons == RuleColons::single && colons == RuleColons::single) {
            // A rule loses its commands and its attributes, while an ordinary target from the
            // initialisation file loses only its commands. Prerequisites stay in both cases.
            if (looks_like_rule(found->name)) {
                found->commands = nullptr;  // a redefined rule replaces the earlier one
                found->attr_on = found->attr_off = 0;
            } else if (found->state & TS_FROM_INIT) {
                found->commands = nullptr;
            }
            if (found->commands) found->state &= static_cast<std::uint16_t>(~TS_OPEN);
            // The mark follows the latest definition, so a third `:` line in a makefile does not
            // drop the commands that the second one brought.
            if (table.reading_init_file)
                found->state |= TS_FROM_INIT;
            else
                found->state &= static_cast<std::uint16_t>(~TS_FROM_INIT);
            return found;
        }
        if (found->colons == RuleColons::double_colon && colons == RuleColons::double_colon) {
            Target* chained = new_record(found->name, RuleColons::double_colon);
            chained->state |= TS_CASE_TWIN;  // not in the index: its name finds the first record
            Target* last = found;
            while (last->next_colon) last = last->next_colon;
            // Appending at the end keeps the `::` records in the order of their rule lines.
            last->next_colon = chained;
            return chained;
        }
        make_warning("Can't have : and :: dependencies for `%s'", found->name.c_str());
        return nullptr;
    }
    return found;
}

PrereqLink* add_prereq(Target* target, std::string_view name) {
    Target* prereq = ensure_target(name);
    TargetTable& table = target_table();
    // Short lists are scanned; a long one (a target with thousands of
    // prerequisites) is checked through the index, which holds every link
    // of such a list.
    constexpr int SHORT_LIST = 8;
    int length = 0;
    PrereqLink* l = target->prereqs;
    for (; l && length < SHORT_LIST; l = l->next, ++length)
        if (l->target == prereq) return l;
    // A count of 8 with `l` set means more than eight links, all indexed already; with `l` null
    // the list has exactly eight. Adding a ninth prerequisite therefore indexes the eight old
    // links and then the new one, and a tenth needs just one lookup.
    bool indexed = length == SHORT_LIST;
    if (indexed && l) {
        auto found = table.link_index.find(LinkKey{target, prereq});
        if (found != table.link_index.end()) return found->second;
    } else if (indexed) {  // the list grows long now
        for (PrereqLink* k = target->prereqs; k; k = k->next) table.link_index.emplace(LinkKey{target, k->target}, k);
    }
    PrereqLink& link = table.links.emplace_back();
    if (indexed) table.link_index.emplace(LinkKey{target, prereq}, &link);
    link.target = prereq;
    if (target->last_prereq)
        target->last_prereq->next = &link;
    else
        target->prereqs = &link;
    target->last_prereq = &link;
    return &link;
}

void remove_prereq(Target* target, const PrereqLink* link) {
    PrereqLink* before = nullptr;
    PrereqLink* l = target->prereqs;
    while (l && l != link) {
        before = l;
        l = l->next;
    }
    if (!l) return;
    (before ? before->next : target->prereqs) = l->next;
    // When the last link goes, the tail must move back, or the next append would hang on the
    // removed link.
    if (target->last_prereq == l) target->last_prereq = before;
    TargetTable& table = target_table();
    // Short lists may have no entry here. A stale entry would make add_prereq return a link that
    // is no longer in the list.
    if (auto found = table.link_index.find(LinkKey{target, l->target});
        found != table.link_index.end() && found->second == l)
        table.link_index.erase(found);
}

void set_found_path(Target* target, std::string_view path) {
    // The name's own text is reused when it matches; other paths are copied into the table, as the
    // caller's view may not last.
    target->found_path = path == target->name ? target->name : target_table().index.store(path);
    target->has_found_path = true;
}

void clear_found_path(Target* target) {
    target->found_path = NameText();
    target->has_found_path = false;
}

ShellLine* new_shell_line(const char* file, unsigned line, std::string text) {
    ShellLine& l = target_table().lines.emplace_back();
    l.file = file;
    l.line = line;
    l.text = std::move(text);
    return &l;
}

}  // namespace kivo
