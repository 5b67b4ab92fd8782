#pragma once
// A watcher of the decisions of the update walk: which prerequisites
// inference found and which records were remade. The dependency graph is
// drawn from it.
namespace kivo {

struct Target;

class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    // Inference chose `source` as the implicit prerequisite of `target`.
    virtual void inferred(const Target& target, const Target& source) = 0;
    // The walk remakes the record (its commands run, or would under -n).
    virtual void remade(const Target& record) = 0;
};

// None by default.
WalkObserver*& walk_observer();

}  // namespace kivo
