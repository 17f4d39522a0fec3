#!/usr/bin/python3
# What a screen reader is told of an application, through AT-SPI: one line
# per accessible object, indented by depth, its role and its name separated
# by a tab.
#
#   atspi-tree.py APPLICATION    the tree of APPLICATION; exit 1 when the
#                                accessibility bus does not list it
#   atspi-tree.py --start        starts the accessibility bus on the session
#                                bus (before the application starts, so that
#                                Qt finds it) and lists what it knows
import sys

import pyatspi


def walk(node, depth, out):
    try:
        role, name = node.getRoleName(), node.name or ""
    except Exception:  # an object gone while it is read
        return
    out.append("%s%s\t%s" % ("  " * depth, role, name))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


desktop = pyatspi.Registry.getDesktop(0)
if sys.argv[1] == "--start":
    sys.exit(0 if desktop is not None else 1)
for app in desktop:
    if app is not None and app.name == sys.argv[1]:
        lines = []
        walk(app, 0, lines)
        print("\n".join(lines))
        sys.exit(0)
sys.exit(1)
