/*
 * Records what the walk infers and remakes, then draws the visited targets as a DOT graph. The
 * walk calls inferred and remade on the observer while it runs; dependency_graph_dot afterwards
 * combines those two sets with the target table and its prerequisite links. Both sets hold the
 * addresses of target records, so the records must stay in place until the graph is written.
 */
#include "make/linux/dependency_graph.h"

#include "make/core/targets.h"

namespace kivo {
namespace {

// A DOT identifier in double quotes.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // A backslash is doubled as well, since a name that ends in one would otherwise escape the
        // closing quote.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A target may have several records linked by next_colon, while remade is noted for a single
// record. One remade record is enough to colour the node.
bool chain_remade(const GraphObserver& observer, const Target& head) {
    for (const Target* r = &head; r; r = r->next_colon)
        if (observer.was_remade(*r)) return true;
    return false;
}

std::string node_attributes(const GraphObserver& observer, const Target& t,
                            const std::unordered_set<const Target*>& goals) {
    std::vector<std::string> attributes;
    std::string style;
    // DOT takes one style attribute with a comma-separated value, so the styles are joined first:
    // a remade intermediate gets `dashed,filled`.
    auto add_style = [&](const char* s) { style += (style.empty() ? "" : ",") + std::string(s); };
    if (effective_attributes(t) & ATTR_PHONY) attributes.emplace_back("shape=ellipse");
    if (t.state & TS_MEMBER) attributes.emplace_back("shape=component");
    if (t.attr_on & ATTR_CHAINED) add_style("dashed");
    if (chain_remade(observer, t)) {
        add_style("filled");
        attributes.emplace_back("color=\"#b00000\", fillcolor=\"#ffd0d0\"");
    }
    if (goals.contains(&t)) attributes.emplace_back("penwidth=2");
    if (!style.empty()) attributes.push_back("style=\"" + style + "\"");
    std::string out;
    for (const std::string& a : attributes) out += (out.empty() ? "" : ", ") + a;
    return out;
}

}  // namespace

// The pair is keyed by the very record passed in, so was_inferred has to be asked with that record
// and not with another of the same chain.
void GraphObserver::inferred(const Target& target, const Target& source) { inferred_.insert({&target, &source}); }

void GraphObserver::remade(const Target& record) { remade_.insert(&record); }

bool GraphObserver::was_inferred(const Target& target, const Target& source) const {
    return inferred_.contains({&target, &source});
}

std::string dependency_graph_dot(const GraphObserver& observer, const std::vector<std::string>& goals) {
    std::unordered_set<const Target*> goal_records;
    // A goal name without a target record is skipped here and gets no node of its own.
    for (const std::string& name : goals)
        if (const Target* goal = find_target(name)) goal_records.insert(goal);

    std::string out =
        "// Arrows run from a prerequisite to the target made from it; dashed\n"
        "// arrows were found by inference, dashed boxes are intermediates of\n"
        "// chains, red ones are out of date, bold ones the goals.\n"
        "digraph make {\n"
        "  rankdir=LR;\n"
        "  node [shape=box, fontname=\"Helvetica\", fontsize=11];\n"
        "  edge [color=\"#404040\"];\n";
    // Edges are gathered apart, so that the node lines with their attributes come before them in
    // the output.
    std::string edges;
    for (const Target* t : target_table().index.in_creation_order()) {
        if (!(t->state & TS_VISITED)) continue;
        std::string attributes = node_attributes(observer, *t, goal_records);
        out += "  " + quoted(t->file_name()) + (attributes.empty() ? "" : " [" + attributes + "]") + ";\n";
        // Shared by the whole chain of records: a prerequisite listed in two of them gives one
        // arrow, and the first record that lists it decides whether the arrow is dashed.
        std::unordered_set<const Target*> drawn;
        for (const Target* r = t; r; r = r->next_colon)
            for (const PrereqLink* l = r->prereqs; l; l = l->next) {
                if (!drawn.insert(l->target).second) continue;
                edges += "  " + quoted(l->target->file_name()) + " -> " + quoted(t->file_name());
                edges += observer.was_inferred(*r, *l->target) ? " [style=dashed];\n" : ";\n";
            }
    }
    return out + edges + "}\n";
}

}  // namespace kivo
