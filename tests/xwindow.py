# The game's window under a virtual X server, as the tests and benchmarks
# that drive it with XTest find and type into it.
import time
from Xlib import X, XK
from Xlib.ext import xtest


def find(w, title="QUILO"):
    try:
        if w.get_wm_name() == title:
            return w
    except Exception:
        pass
    # A window made and destroyed while the game starts (SDL probes the
    # display) can vanish between listing and walking it.
    try:
        children = w.query_tree().children
    except Exception:
        return None
    for c in children:
        r = find(c, title)
        if r:
            return r
    return None


def wait_for_window(d, tries=150):
    """The game's window once it shows (0.1 s between looks), or None."""
    root = d.screen().root
    for _ in range(tries):
        win = find(root)
        if win:
            return win
        time.sleep(0.1)
    return None


def take_keyboard(d, win):
    """Without a window manager nobody gives the window the keyboard: do what
    one would, and put the pointer over it as well."""
    g = win.get_geometry()
    xtest.fake_input(d, X.MotionNotify, x=g.x + g.width // 2, y=g.y + g.height // 2)
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    return g


def press(d, name, hold=0.15, gap=0.35):
    """One key held for `hold` seconds (a zero-length tap is lost), then a
    pause of `gap`."""
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, code)
    d.sync()
    time.sleep(hold)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    time.sleep(gap)
