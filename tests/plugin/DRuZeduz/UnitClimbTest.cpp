// The climb of the organisational tree on a tree held in memory: which names
// each way of climbing yields and how many lookups it costs.
#include <QMap>
#include <gtest/gtest.h>

#include "plugin/DRuZeduz/UnitClimb.h"

namespace {

using Lookup = TUnitClimb::Lookup;

// Node number -> (level code, name, node above): GERENCIA (1, level 2) above
// AREA FINANCIERA (5, level 3) above SECCION NOMINA (10, level 4).
struct Tree {
    struct Node {
        int level;
        QString name;
        int above;
    };
    QMap<int, Node> nodes{{1, {2, "GERENCIA", 0}}, {5, {3, "AREA FINANCIERA", 1}}, {10, {4, "SECCION NOMINA", 5}}};
    int lookups = 0;

    TUnitClimb::Found operator()(Lookup kind, int level, int node)
    {
        ++lookups;
        const auto it = nodes.constFind(node);
        if (it == nodes.cend() || (kind != Lookup::Node && it->level != level)) return {};
        return {it->name, kind == Lookup::NodeNameAtLevel ? 0 : it->above};
    }
};

struct ClimbCase {
    const char* why;
    TUnitClimb::Input in;  // depth, L2, L3, L4, node
    std::optional<QString> unit, subUnit;
    int lookups;
};

TEST(UnitClimb, EachModeNamesUnitAndSubUnit)
{
    const std::optional<QString> untouched;
    const ClimbCase cases[] = {
        {"mode 1, L4 set: the node above is the unit, the node the sub-unit",
         {1, 2, 3, 4, 10},
         "AREA FINANCIERA",
         "SECCION NOMINA",
         3},
        {"mode 1, L4 set and L3 unset: L3 plays no part", {1, 2, 0, 4, 10}, "AREA FINANCIERA", "SECCION NOMINA", 3},
        {"mode 1, L4 unset: the node at level L3 is the unit; no sub-unit", {1, 2, 3, 0, 5}, "AREA FINANCIERA", "", 2},
        {"mode 2, L4 and L3 set: both one step higher", {2, 2, 3, 4, 10}, "GERENCIA", "AREA FINANCIERA", 5},
        {"mode 2, L4 set, L3 unset: the unit is looked for at level L2",
         {2, 4, 0, 4, 10},
         "SECCION NOMINA",
         "AREA FINANCIERA",
         5},
        {"mode 2, L4 unset, L3 set: the L3 node and the node above it",
         {2, 2, 3, 0, 5},
         "GERENCIA",
         "AREA FINANCIERA",
         3},
        {"mode 2, neither set: the node at level L2, no sub-unit", {2, 2, 0, 0, 1}, "GERENCIA", "", 3},
        {"a node not of level L4 climbs on from node 0: nothing", {1, 2, 3, 3, 10}, "", "", 3},
        {"negative tier codes count as unset", {1, 2, 3, -4, 5}, "AREA FINANCIERA", "", 2},
        {"depth 0 performs no lookup and leaves both fields", {0, 2, 3, 4, 10}, untouched, untouched, 0},
        {"depth 3 likewise", {3, 2, 3, 4, 10}, untouched, untouched, 0},
    };
    for (const ClimbCase& c : cases) {
        SCOPED_TRACE(c.why);
        Tree tree;
        const TUnitClimb::Result r = TUnitClimb::Resolve(c.in, std::ref(tree));
        EXPECT_EQ(r.Unit, c.unit);
        EXPECT_EQ(r.SubUnit, c.subUnit);
        EXPECT_EQ(tree.lookups, c.lookups);
    }
}

}  // namespace
