#!/usr/bin/python3
"""Reads what a screen reader reads: the accessibility tree one program shows
on the AT-SPI bus, as JSON on stdout.

    atspi_tree.py PID WINDOW [NAME ...] [--timeout SECONDS]

Waits (up to the timeout) until the program with process id PID shows a
window whose name contains WINDOW, with a control named exactly NAME in it for
each NAME given, then prints that window's tree: for each node its role, name, description, the interfaces it
offers, text, value, states, the names of its selected children and its
children. Of a table only the last child is read, where an open cell editor
shows (a grid has thousands of cells), and menu bars are not read; lists are
read in full. Exit status 2 when the window or a name never showed.
"""
import json
import sys
import time

import pyatspi

# Of a table, only the last child, which is not a cell while an editor is open.
TABLE_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE}
CELL_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
              pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER}
STATES = {
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_EXPANDED: "expanded",
    pyatspi.STATE_CHECKED: "checked",
}
# The menus hold no control that is checked here, and many items.
SKIPPED_ROLES = {pyatspi.ROLE_MENU_BAR}
MAX_CHILDREN = 400


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def selected_of(node):
    try:
        selection = node.querySelection()
    except NotImplementedError:
        return None
    names = []
    for i in range(selection.nSelectedChildren):
        child = selection.getSelectedChild(i)
        names.append(child.name if child is not None else None)
    return names


def read(node, depth=0):
    states = node.getState()
    entry = {
        "role": node.getRoleName(),
        "name": node.name,
        "description": node.description,
        "states": [word for state, word in STATES.items() if states.contains(state)],
        "interfaces": sorted(node.get_interfaces()),
    }
    for key, value in (("text", text_of(node)), ("value", value_of(node)), ("selected", selected_of(node))):
        if value is not None:
            entry[key] = value
    entry["childCount"] = node.childCount
    if depth <= 40:
        entry["children"] = [read(child, depth + 1) for child in children_of(node)]
    return entry


def children_of(node):
    count = node.childCount
    if node.getRole() in SKIPPED_ROLES:
        return []
    if node.getRole() in TABLE_ROLES:
        last = node.getChildAtIndex(count - 1) if count > 0 else None
        return [last] if last is not None and last.getRole() not in CELL_ROLES else []
    children = (node.getChildAtIndex(i) for i in range(min(count, MAX_CHILDREN)))
    return [child for child in children if child is not None]


def names_in(entry, found):
    found.add(entry["name"])
    for child in entry.get("children", []):
        names_in(child, found)


def window_of(pid, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and title in (window.name or ""):
                return window
    return None


def main(argv):
    timeout = 30.0
    if "--timeout" in argv:
        at = argv.index("--timeout")
        timeout = float(argv[at + 1])
        del argv[at:at + 2]
    pid, title, wanted = int(argv[1]), argv[2], set(argv[3:])
    deadline = time.monotonic() + timeout
    missing = wanted
    while True:
        try:
            window = window_of(pid, title)
            if window is not None:
                tree = read(window)
                found = set()
                names_in(tree, found)
                missing = wanted - found
                if not missing:
                    json.dump(tree, sys.stdout, ensure_ascii=False, indent=1)
                    return 0
        except Exception as error:  # the tree changes while it is read: read again
            print(f"atspi_tree: {error}", file=sys.stderr)
        if time.monotonic() > deadline:
            what = "no window named " + title if window is None else "not shown: " + ", ".join(sorted(missing))
            print(f"atspi_tree: {what} after {timeout:.0f} s", file=sys.stderr)
            return 2
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
