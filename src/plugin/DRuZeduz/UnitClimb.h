#pragma once
// The climb of the organisational tree that names an attendee's unit and
// sub-unit. Pure decision: which lookups, in which order, with which level
// code and node number; the lookups themselves are handed in.
#include <QString>
#include <functional>
#include <optional>

class TUnitClimb {
public:
    enum class Lookup {
        NodeAtLevel,      // the node of that number, only when its level has that code
        Node,             // the node of that number, whatever its level
        NodeNameAtLevel,  // as NodeAtLevel, without the number of the node above
    };
    // What a lookup yields: the trimmed level name and the number of the node
    // above; a lookup that finds nothing yields "" and 0.
    struct Found {
        QString Name;
        int Above = 0;
    };
    // `level` is meaningless for Lookup::Node.
    using LookupFn = std::function<Found(Lookup kind, int level, int node)>;

    // The attendee row's inputs; nulls read as 0.
    struct Input {
        int Depth = 0;  // COD_NIV1: 1 or 2, anything else resolves nothing
        int L2 = 0;     // COD_NIV2, never tested
        int L3 = 0;     // COD_NIV3, set when > 0
        int L4 = 0;     // COD_NIV4, set when > 0; chooses the way up
        int Node = 0;   // RMT_NIVE, the attendee's own node
    };
    // Unset when the depth selector resolves nothing: the fields keep what
    // they held.
    struct Result {
        std::optional<QString> Unit;
        std::optional<QString> SubUnit;
    };

    // Runs the lookups one by one, in the order the server sees them; every
    // call repeats them (nothing is remembered between rows).
    static Result Resolve(const Input& in, const LookupFn& lookup);
};
