#!/usr/bin/python3
"""Reads the windows of the applications on the session's accessibility bus as a screen reader finds
them, through AT-SPI, and prints what is shown: one line per object, its depth, role, name, description
and the states a reader tells, separated by tabs ("0<TAB>frame<TAB>Tavrinel2.0<TAB><TAB>active").

Waits, up to the seconds given as the first argument (10 by default), until some application shows a
window whose title is the second argument (any window without one). Ends with 2 when none shows in time.
"""
import sys
import time

import pyatspi

TOLD_STATES = {
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_ACTIVE: "active",
    pyatspi.STATE_MODAL: "modal",
    pyatspi.STATE_SENSITIVE: "sensitive",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_CHECKABLE: "checkable",
}


def one_line(text):
    return " ".join((text or "").split())


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # gone while it was read
        return False


def lines_of(accessible, depth, out):
    states = accessible.getState()
    told = [word for state, word in TOLD_STATES.items() if states.contains(state)]
    out.append("\t".join([str(depth), accessible.getRoleName(), one_line(accessible.name),
                          one_line(accessible.description), ",".join(told)]))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None and showing(child):
            lines_of(child, depth + 1, out)


def shown_windows():
    desktop = pyatspi.Registry.getDesktop(0)
    windows = []
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None:
            continue
        for at in range(application.childCount):
            window = application.getChildAtIndex(at)
            if window is not None and showing(window):
                windows.append(window)
    return windows


def main():
    limit = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    title = sys.argv[2] if len(sys.argv) > 2 else None
    deadline = time.monotonic() + limit
    while True:
        try:
            windows = shown_windows()
            if windows and (title is None or any(one_line(w.name) == title for w in windows)):
                out = []
                for window in windows:
                    lines_of(window, 0, out)
                print("\n".join(out))
                return 0
        except Exception as error:  # an object went while it was read: read again
            print("atspi_tree: " + str(error), file=sys.stderr)
        if time.monotonic() > deadline:
            print("atspi_tree: no window shown", file=sys.stderr)
            return 2
        time.sleep(0.1)


sys.exit(main())
