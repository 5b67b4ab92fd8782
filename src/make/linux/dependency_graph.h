#pragma once
// The dependency graph as the walk sees it, in Graphviz DOT: the targets
// it visited, their explicit and inferred prerequisites, the intermediates
// of chains and the library members, with what it remade in another
// colour.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "make/update/walk_observer.h"

namespace kivo {

class GraphObserver : public WalkObserver {
public:
    void inferred(const Target& target, const Target& source) override;
    void remade(const Target& record) override;

    bool was_inferred(const Target& target, const Target& source) const;
    bool was_remade(const Target& record) const { return remade_.contains(&record); }

private:
    struct PairHash {
        std::size_t operator()(const std::pair<const Target*, const Target*>& p) const noexcept {
            return std::hash<const Target*>{}(p.first) * 31 + std::hash<const Target*>{}(p.second);
        }
    };
    std::unordered_set<std::pair<const Target*, const Target*>, PairHash> inferred_;
    std::unordered_set<const Target*> remade_;
};

// The DOT text of the visited targets (in the order they were defined),
// the goals drawn bold.
std::string dependency_graph_dot(const GraphObserver& observer, const std::vector<std::string>& goals);

}  // namespace kivo
