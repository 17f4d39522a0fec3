#include "plugin/DRuZeduz/UnitClimb.h"

namespace {

using Lookup = TUnitClimb::Lookup;

// The attendee's node seen from level L4 when L4 is set, else from level L3:
// one step up from L4 (its node above, then that node), or the node at L3.
// Both modes begin every half this way.
TUnitClimb::Found StepFromAttendee(const TUnitClimb::Input& in, const TUnitClimb::LookupFn& lookup)
{
    if (in.L4 > 0) {
        const int c = lookup(Lookup::NodeAtLevel, in.L4, in.Node).Above;
        return lookup(Lookup::Node, 0, c);
    }
    return lookup(Lookup::NodeAtLevel, in.L3, in.Node);
}

}  // namespace

TUnitClimb::Result TUnitClimb::Resolve(const Input& in, const LookupFn& lookup)
{
    Result r;
    if (in.Depth == 1) {
        r.Unit = StepFromAttendee(in, lookup).Name;
        r.SubUnit = lookup(Lookup::NodeNameAtLevel, in.L4, in.Node).Name;
    }
    if (in.Depth == 2) {
        // The unit sits one step above the sub-unit: from the node reached by
        // the first step, or, with L3 unset, straight at level L2.
        const int c = StepFromAttendee(in, lookup).Above;
        r.Unit = in.L3 > 0 ? lookup(Lookup::Node, 0, c).Name : lookup(Lookup::NodeAtLevel, in.L2, in.Node).Name;
        // The sub-unit repeats the first step: nothing is kept from it.
        r.SubUnit = StepFromAttendee(in, lookup).Name;
    }
    return r;
}
