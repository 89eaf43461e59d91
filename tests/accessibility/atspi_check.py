#!/usr/bin/python3
"""Checks the desktop program as a screen reader meets it, through AT-SPI.

Run inside a D-Bus session under an X server (run-atspi-check.sh sets both up):

    atspi_check.py ORBISCO ROM_DIR ROM_COUNT

It starts ORBISCO with a settings store of its own naming ROM_DIR, finds each main control
by its role and name, checks that each has a description, then runs one Search with the
keyboard alone (the directory box's shortcut, Down, F5) and waits for the status bar to say
ROM_COUNT ROMs. Exits 0 when all holds, 1 with the reasons otherwise.
"""
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

# Role and name of every control a user must find; the last field says whether it needs a
# description (menus and the window itself are named by their titles alone).
CONTROLS = [
    (pyatspi.ROLE_FRAME, "Orbisco", False),
    ((pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM), "File", False),
    ((pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM), "Options", False),
    ((pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM), "View", False),
    (pyatspi.ROLE_COMBO_BOX, "ROM directory", True),
    (pyatspi.ROLE_PUSH_BUTTON, "Search", True),
    (pyatspi.ROLE_PUSH_BUTTON, "Search & Add", True),
    (pyatspi.ROLE_PUSH_BUTTON, "Certain ROMs", True),
    (pyatspi.ROLE_PUSH_BUTTON, "Collection Overview", True),
    (pyatspi.ROLE_TEXT, "Filter", True),
    (pyatspi.ROLE_TABLE, "ROM list", True),
    (pyatspi.ROLE_TEXT, "File Name", True),
    (pyatspi.ROLE_TEXT, "Internal Name", True),
    (pyatspi.ROLE_STATUS_BAR, "Status", True),
]

# What the keyboard run presses: X keysyms, and the keycode of the left Control key in the
# X server's standard keymap (a modifier must be held by its keycode).
KEYCODE_CONTROL_L = 37
XK_DOWN = 0xFF54
XK_F5 = 0xFFC2
XK_D = 0x0064

WAIT_SECONDS = 60


def write_settings(config_home, rom_dir):
    folder = os.path.join(config_home, "Orbisco")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Orbisco.conf"), "w", encoding="utf-8") as store:
        store.write("[Settings]\nGB%20Dirs={}|0|\n".format(rom_dir))


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower() == name:
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        children = list(node)
    except Exception:  # a node that went away while it was read
        return
    for child in children:
        yield from walk(child, depth + 1)


def find(app, role, name):
    roles = role if isinstance(role, tuple) else (role,)
    for node in walk(app):
        try:
            if node.getRole() in roles and node.name == name:
                return node
        except Exception:
            continue
    return None


def wait_for(what, probe):
    end = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit("gave up waiting for " + what)


def press(keysym, control=False):
    if control:
        pyatspi.Registry.generateKeyboardEvent(KEYCODE_CONTROL_L, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if control:
        pyatspi.Registry.generateKeyboardEvent(KEYCODE_CONTROL_L, None, pyatspi.KEY_RELEASE)
    time.sleep(0.3)


def give_window_focus(title):
    """Gives the X input focus to the mapped top-level window of this title, as a window
    manager would when the user switches to it; Xvfb runs none."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout
    pattern = r'(0x[0-9a-f]+) "{}": \(.*?\)\s+(\d+)x(\d+)'.format(re.escape(title))
    windows = [int(m.group(1), 16) for m in re.finditer(pattern, tree) if int(m.group(2)) > 1]
    if not windows:
        raise SystemExit("no window titled " + title)
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    revert_to_parent, current_time = 2, 0
    x11.XSetInputFocus(display, ctypes.c_ulong(windows[0]), revert_to_parent, current_time)
    x11.XCloseDisplay(display)
    time.sleep(0.5)


def status_text(app):
    bar = find(app, pyatspi.ROLE_STATUS_BAR, "Status")
    return [child.name for child in walk(bar) if child is not bar] if bar else []


def main():
    orbisco, rom_dir, rom_count = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    home = tempfile.mkdtemp(prefix="orbisco-atspi-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    write_settings(env["XDG_CONFIG_HOME"], rom_dir)
    program = subprocess.Popen([orbisco], env=env)
    problems = []
    try:
        app = wait_for("the program on the accessibility bus", lambda: find_app("orbisco"))
        wait_for("its window", lambda: find(app, pyatspi.ROLE_FRAME, "Orbisco"))
        for role, name, needs_description in CONTROLS:
            node = find(app, role, name)
            if node is None:
                problems.append("no {} named {!r}".format(role, name))
            elif needs_description and not node.description:
                problems.append("{} {!r} has no description".format(role, name))
        # The window takes the keyboard as when the user switches to it; then one Search by
        # the keyboard alone: to the directory box, its first directory, F5.
        give_window_focus("Orbisco")
        press(XK_D, control=True)
        press(XK_DOWN)
        press(XK_F5)
        want = "{} ROMs".format(rom_count)
        try:
            wait_for("the status bar to say " + want, lambda: want in status_text(app))
        except SystemExit as gave_up:
            problems.append("{} (it says {})".format(gave_up, status_text(app)))
        table = find(app, pyatspi.ROLE_TABLE, "ROM list")
        if table is not None and table.queryTable().nRows != rom_count:
            problems.append("the list has {} rows, not {}".format(table.queryTable().nRows,
                                                                 rom_count))
    finally:
        program.terminate()
        program.wait(timeout=30)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
