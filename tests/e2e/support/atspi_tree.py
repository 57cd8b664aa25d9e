"""Prints an application's accessibility tree, as assistive technology reads
it over AT-SPI, as JSON: each node's role, name, description, states,
heading level, text (of entries) and children. Run on the desktop of the program, with its session bus.

    atspi_tree.py APPLICATION-NAME
"""
import json
import sys

import pyatspi

STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_EXPANDABLE: "expandable",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_COLLAPSED: "collapsed",
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_MULTI_LINE: "multi-line",
}


def attributes(node):
    try:
        return dict(pair.split(":", 1) for pair in node.getAttributes() if ":" in pair)
    except Exception:
        return {}


def text(node):
    try:
        content = node.queryText()
        return content.getText(0, min(content.characterCount, 200))
    except Exception:
        return ""


def describe(node, depth=0):
    states = node.getState()
    found = {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": [name for state, name in STATES.items() if states.contains(state)],
        "children": [],
    }
    level = attributes(node).get("level")
    if level:
        found["level"] = level
    if found["role"] == "entry":
        found["text"] = text(node)
    if depth < 60:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                found["children"].append(describe(child, depth + 1))
    return found


def main():
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == wanted:
            json.dump(describe(application), sys.stdout)
            return 0
    print(f"no application named {wanted} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
