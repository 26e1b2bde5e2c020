# Drives the game's window under a virtual X server with XTest key events:
# past the splash, CREATE GAME, the time limit down to 30 s, START GAME,
# then waits for the match to end (the game keeps its recording).
import sys, time
from Xlib import display, X, XK
from Xlib.ext import xtest

d = display.Display()
root = d.screen().root


def find(w):
    try:
        if w.get_wm_name() == "QUILO":
            return w
    except Exception:
        pass
    try:
        children = w.query_tree().children
    except Exception:
        return None
    for c in children:
        r = find(c)
        if r:
            return r
    return None


win = None
for _ in range(150):
    win = find(root)
    if win:
        break
    time.sleep(0.1)
if not win:
    print("no window")
    sys.exit(1)
g = win.get_geometry()
xtest.fake_input(d, X.MotionNotify, x=g.x + g.width // 2, y=g.y + g.height // 2)
win.set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()


def press(name, hold=0.15, gap=0.35):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, code)
    d.sync()
    time.sleep(hold)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    time.sleep(gap)


time.sleep(3.0)
press("Return")  # past the splash
time.sleep(1.0)
press("Return")  # Create Game
time.sleep(2.0)
for k in ["Up"] + ["Left"] * 5 + ["Down", "Return"]:
    press(k)
# The count-in and the 30 s of match; the caller waits on for the
# recording's end where the machine is slow.
time.sleep(34.0)
