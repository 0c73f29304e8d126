#!/usr/bin/env python3
"""Walks Pellory's accessibility tree over AT-SPI, as a screen reader sees it, and checks the
names, roles and states a reader needs: the frame, the event grid's rows (also after a change of
day, and the status text on a day without events), the calendar's month, year and days, the
note named by its label, the three buttons with the pin's state, and the options dialog's list
and drop-down. Keys go to the window with xdotool.

Usage: atspi_walk.py TITLE X_WINDOW_ID   (the settings file of atspi_walk.sh)
Exits 1 and names every check that failed."""
import datetime as dt
import subprocess
import sys
import time

import pyatspi

TITLE, WID = sys.argv[1], sys.argv[2]
TODAY = dt.datetime.now(dt.timezone.utc).date()
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)
    return ok


def wait(probe, seconds=20):
    """The first true value of probe() within the time, or None."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under the walk; ask again
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def fresh(acc):
    """Forgets what AT-SPI cached of the object, so that the next question reaches the window."""
    try:
        acc.clearCache()
    except Exception:
        pass
    return acc


def descendants(acc, depth=0):
    fresh(acc)
    for child in acc:
        if child is None:
            continue
        yield child
        if depth < 12:
            yield from descendants(child, depth + 1)


def find(root, role, name=None, prefix=None):
    for acc in descendants(root):
        if acc.getRole() != role:
            continue
        if name is not None and acc.name != name:
            continue
        if prefix is not None and not acc.name.startswith(prefix):
            continue
        return acc
    return None


def app_window(title):
    desktop = fresh(pyatspi.Registry.getDesktop(0))
    for app in desktop:
        if app is None:
            continue
        for window in fresh(app):
            if window is not None and window.name == title:
                return window
    return None


def names(acc):
    return [child.name for child in fresh(acc)]


def has_state(acc, state):
    return fresh(acc).getState().contains(state)


def keys(*combo):
    subprocess.run(["xdotool", "windowfocus", "--sync", WID], check=False)
    subprocess.run(["xdotool", "key"] + list(combo), check=True)


def long_date(day):
    # The C locale's long date, as the calendar names its days.
    return day.strftime("%A, ") + str(day.day) + day.strftime(" %B %Y")


frame = wait(lambda: app_window(TITLE), 30)
if not check(frame is not None, "the window is on the accessibility bus, named by its title"):
    sys.exit(1)
check(frame.getRole() == pyatspi.ROLE_FRAME, "the window is a frame, not a %s" % frame.getRoleName())

# The event grid: a list whose rows read every column in words.
grid = wait(lambda: find(frame, pyatspi.ROLE_LIST, prefix="News for"))
if check(grid is not None, "the event grid is a list named by its label"):
    check(grid.name == "News for Today", "the grid is named %r" % grid.name)
    today_rows = ["00:00, JPY, Holiday, Bank Holiday",
                  "23:59, EUR, Medium impact, CPI m/m, forecast 0.2%, previous 0.4%, next event"]
    rows = wait(lambda: names(grid) == today_rows and names(grid))
    check(rows is not None, "today's rows read %r, expected %r" % (names(grid), today_rows))
    check(all(child.getRole() == pyatspi.ROLE_LIST_ITEM for child in grid),
          "every row is a list item")

# The calendar: month, year and the selected day; each day cell named by its date.
calendar = find(frame, pyatspi.ROLE_TABLE, name="Calendar")
if check(calendar is not None, "the calendar is a table named Calendar"):
    month_year = TODAY.strftime("%B ") + str(TODAY.year)
    check(month_year in calendar.description and long_date(TODAY) in calendar.description,
          "the calendar's description %r gives the month, the year and the selected day"
          % calendar.description)
    cells = [c for c in fresh(calendar) if c.getRole() == pyatspi.ROLE_TABLE_CELL]
    check(len(cells) == 42 and all(str(TODAY.year) in c.name or str(TODAY.year - 1) in c.name
                                   or str(TODAY.year + 1) in c.name for c in cells),
          "42 day cells, each named by its date")
    selected = [c.name for c in cells if has_state(c, pyatspi.STATE_SELECTED)]
    check(selected == [long_date(TODAY)], "the selected cell is today: %r" % selected)
    title_parts = [c.name for c in fresh(calendar) if c.getRole() != pyatspi.ROLE_TABLE_CELL]
    check(TODAY.strftime("%B") in title_parts and str(TODAY.year) in title_parts,
          "the title's month and year are there: %r" % title_parts)

# The note: named by its label, and the label says so.
note = find(frame, pyatspi.ROLE_TEXT, name="Notes for Today")
label = find(frame, pyatspi.ROLE_LABEL, name="Notes for Today")
if check(note is not None and label is not None, "the note editor is named Notes for Today"):
    targets = [r.getTarget(0) for r in label.getRelationSet()
               if r.getRelationType() == pyatspi.RELATION_LABEL_FOR]
    check(any(t == note for t in targets), "the label Notes for Today labels the note editor")

# The buttons: named by what they do, focusable, the pin with its state.
buttons = {}
for name in ("Minimise", "Keep on top", "Menu"):
    # The pin keeps a state: Qt gives a button that toggles the role of a check box.
    acc = find(frame, pyatspi.ROLE_PUSH_BUTTON, name=name) or \
        find(frame, pyatspi.ROLE_TOGGLE_BUTTON, name=name) or \
        find(frame, pyatspi.ROLE_CHECK_BOX, name=name)
    if check(acc is not None, "a button named %s" % name):
        check(has_state(acc, pyatspi.STATE_FOCUSABLE), "%s can take the focus" % name)
        buttons[name] = acc
pin = buttons.get("Keep on top")
if pin is not None:
    pressed = (pyatspi.STATE_CHECKED, pyatspi.STATE_PRESSED)
    check(not any(has_state(pin, s) for s in pressed), "the pin is not pressed at start")
    keys("ctrl+shift+t")
    check(wait(lambda: any(has_state(pin, s) for s in pressed)) is not None,
          "the pin reads as pressed after its key")

# A change of day changes the rows read.
if grid is not None:
    keys("ctrl+Right")
    tomorrow_rows = [
        "10:15, USD, High impact, Non-Farm Employment Change, forecast 185K, previous 172K",
        "14:30, GBP, Low impact, Retail Sales m/m"]
    check(wait(lambda: names(grid) == tomorrow_rows) is not None,
          "tomorrow's rows read %r, expected %r" % (names(grid), tomorrow_rows))
    check(wait(lambda: fresh(grid).name != "News for Today") is not None,
          "the grid's name follows the day: %r" % grid.name)
    check(wait(lambda: find(frame, pyatspi.ROLE_TEXT, prefix="Notes for ") is not None and
               find(frame, pyatspi.ROLE_TEXT, prefix="Notes for ").name != "Notes for Today")
          is not None, "the note's name follows the day")
    # A day without events reads as its status text alone.
    keys("ctrl+Right")
    statuses = ("No News", "News is not published yet", "News is not available")
    check(wait(lambda: len(names(grid)) == 1 and names(grid)[0] in statuses) is not None,
          "a day without events reads as its status: %r" % names(grid))
    keys("ctrl+t")

# The options dialog: the currency list and the interval box are named.
keys("alt+p")
dialog = wait(lambda: app_window("Pellory Options"))
if check(dialog is not None, "the options dialog is on the bus"):
    check(find(dialog, pyatspi.ROLE_LIST, name="Currencies") is not None,
          "the currency list is named Currencies")
    # A drop-down's name is its choice; a reader names it by the label it is labelled by.
    combo = find(dialog, pyatspi.ROLE_COMBO_BOX)
    labels = [r.getTarget(0).name for r in combo.getRelationSet()
              if r.getRelationType() == pyatspi.RELATION_LABELLED_BY] if combo else []
    check(labels == ["Update News every"],
          "the interval box is labelled by Update News every: %r" % labels)
    keys("Escape")

if failures:
    import os
    if os.environ.get("PELLORY_WALK_DUMP"):
        for top in (frame, dialog):
            for acc in descendants(top) if top else ():
                print("  %s %r %r" % (acc.getRoleName(), acc.name, acc.description))
    print("%d checks failed" % len(failures))
    sys.exit(1)
print("the accessibility tree reads as a screen reader needs")
