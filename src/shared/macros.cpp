/*
 * Keeps the macro table of the run and settles which definition of a name wins. Defining,
 * undefining, appending and the queries all go through macro_lookup, which consults the table
 * first and the environment second, so an environment variable becomes an ordinary record before
 * precedences are compared. Undefining leaves a marked record behind, which macro_lookup hides but
 * macro_find still returns. Origins come from current_location(), so it must be set before a macro
 * is defined or appended to.
 */
#include "shared/macros.h"

#include "platform/environment.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "shared/words.h"

namespace kivo {

MacroTable& macro_table() { return shared_run().macros; }

std::string_view macro_name_part(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i)
        if (is_white(name[i])) return name.substr(0, i);
    return name;
}

Macro* macro_create(std::string_view name) {
    MacroTable& t = macro_table();
    // The index and callers hold pointers to records, so they live in a deque, where adding at the
    // end moves none.
    Macro& m = t.records.emplace_back();
    m.name = std::string(name);
    t.index.insert(&m);
    return &m;
}

Macro* macro_find(std::string_view name) { return macro_table().index.find(name); }

Macro* macro_lookup(std::string_view name, bool quiet) {
    if (Macro* m = macro_find(name)) {
        // Returning here, before the environment is consulted, keeps an undefined variable from
        // being imported again.
        if (m->flags & MF_UNDEFINED) {
            if ((shared_settings().debug_flags & DBG_MACRO_WARN) && !quiet)
                report_warning("Macro `%.*s' not found", static_cast<int>(name.size()), name.data());
            return nullptr;
        }
        if (m->flags & MF_MAKE) macro_table().make_reference_seen = true;
        return m;
    }
    if (auto value = environment().get(name)) {
        Macro* m = macro_create(name);
        m->value = std::move(*value);
        m->precedence = shared_settings().env_override ? PREC_ENV_OVERRIDE : PREC_ENVIRONMENT;
        m->where = "environ";
        m->line = 0;
        return m;
    }
    if ((shared_settings().debug_flags & DBG_MACRO_WARN) && !quiet)
        report_warning("Macro `%.*s' not found", static_cast<int>(name.size()), name.data());
    return nullptr;
}

namespace {
void record_origin(Macro* m) {
    const SourceLocation& here = current_location();
    if (here.where) {
        m->where = here.where;
        m->line = here.line;
    } else {
        m->where = "internal";
    }
}
}  // namespace

// An equal precedence replaces the value, a lower one changes nothing. A live record keeps its old
// flags; `flags` counts only for a new or revived record.
Macro* macro_define(std::string_view name, std::optional<std::string> value, std::uint16_t flags,
                    std::int16_t precedence) {
    name = macro_name_part(name);
    Macro* m = macro_lookup(name, true);
    if (m && m->precedence > precedence) return m;
    if (m) {
        m->where = nullptr;
    } else if ((m = macro_find(name))) {
        m->flags = flags;  // an undefined record, defined anew
    } else {
        m = macro_create(name);
        m->flags = flags;
    }
    m->value = std::move(value);
    m->precedence = precedence;
    record_origin(m);
    return m;
}

void macro_undefine(std::string_view name, std::int16_t highest) {
    // The lookup imports a variable not yet seen, so that there is a record to carry the mark.
    Macro* m = macro_lookup(macro_name_part(name), true);
    if (!m || m->precedence > highest) return;
    m->value.reset();
    m->flags |= MF_UNDEFINED;
}

void macro_append(std::string_view name, std::string_view text, std::int16_t precedence) {
    name = macro_name_part(name);
    // Only the last white-space character before the text is kept as the separator: `a` plus two
    // spaces and `b` gives `a b`, while `a` plus `b` gives `ab`.
    char last_skipped = '\0';
    size_t start = 0;
    while (start < text.size() && is_white(text[start])) last_skipped = text[start++];
    text = text.substr(start);
    Macro* m = macro_lookup(name, true);
    if (!m) {
        macro_define(name, std::string(text), MF_NONE, precedence);
        return;
    }
    if (precedence < m->precedence) return;
    if (m->value) {
        // Appending a macro's expansion to itself doubles it each time; the
        // value stays within what one expansion may produce.
        if (m->value->size() + text.size() + 1 > shared_settings().max_expansion_size) report_fatal("Out of memory");
        if (last_skipped) *m->value += last_skipped;
        m->value->append(text);
    } else {
        m->value = std::string(text);
    }
    record_origin(m);
}

bool macro_is_defined(std::string_view name) { return macro_lookup(name, true) != nullptr; }

bool macro_is_null(std::string_view name) {
    Macro* m = macro_lookup(name, true);
    return !m || !m->value || m->value->empty();
}

std::size_t macro_length(std::string_view name) {
    Macro* m = macro_lookup(name, true);
    if (!m || !m->value) return 0;
    // Measures the expanded value, not the stored one: `$(A)` with A set to `abc` counts 3.
    return expand_text(*m->value).size();
}

}  // namespace kivo
