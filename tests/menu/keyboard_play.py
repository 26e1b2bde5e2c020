# Drives the game's window under a virtual X server with XTest key events:
# the main screen comes up, survives the full-screen keys, and the keyboard
# alone starts a match. The
# pictures are read back from the window: the menus are blue, the arena red.
import sys, time, zlib, struct
from Xlib import display, X, XK
from Xlib.ext import xtest

out_dir = sys.argv[1] if len(sys.argv) > 1 else ""
d = display.Display()
root = d.screen().root


def find(w):
    try:
        if w.get_wm_name() == "QUILO":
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

# Without a window manager nobody gives the window the keyboard: do what one
# would, and put the pointer over it as well.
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


def colours(tag):
    """Mean red, green and blue of the window; saves it as a PNG when asked."""
    img = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    data = img.data
    n = g.width * g.height
    r = gr = b = 0
    step = 4 * 7  # every seventh pixel is plenty for a mean
    for i in range(0, len(data) - 3, step):
        b += data[i]
        gr += data[i + 1]
        r += data[i + 2]
    k = len(range(0, len(data) - 3, step))
    if out_dir:
        rows = b"".join(b"\0" + bytes(v for j in range(y * g.width * 4, (y + 1) * g.width * 4, 4)
                                         for v in (data[j + 2], data[j + 1], data[j]))
                        for y in range(g.height))
        def chunk(t, p):
            return struct.pack(">I", len(p)) + t + p + struct.pack(">I", zlib.crc32(t + p) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", g.width, g.height, 8, 2, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
        open(f"{out_dir}/{tag}.png", "wb").write(png)
    m = (r / k, gr / k, b / k)
    print(tag, "mean rgb %.0f %.0f %.0f" % m)
    return m


time.sleep(3.0)
press("Return")  # past the splash
time.sleep(1.0)
r, _, b = colours("main")
if not b > r + 10:
    print("the main screen is not showing")
    sys.exit(1)

# Alt+Return to full screen and F11 back: the real renderer under X goes
# on drawing the menus through both switches, and the match below still
# starts from the keyboard. (Without a window manager nobody acts on the
# full-screen request, so the X window keeps its size; the switch itself and
# the Return that chooses nothing are checked by the input tests.)
alt = d.keysym_to_keycode(XK.string_to_keysym("Alt_L"))
xtest.fake_input(d, X.KeyPress, alt)
d.sync()
press("Return", gap=0.05)
xtest.fake_input(d, X.KeyRelease, alt)
d.sync()
time.sleep(1.0)
press("F11")
r, _, b = colours("after-fullscreen")
if not b > r + 10:
    print("the menus are not showing after the full-screen switches")
    sys.exit(1)

press("Return")  # Create Game
time.sleep(2.0)
colours("create")
# up from START GAME to the time row, one step longer, down to START GAME
for k in ("Up", "Right", "Down", "Return"):
    press(k)
time.sleep(5.0)
r, _, b = colours("match")
if not r > b + 10:
    print("no match is showing")
    sys.exit(1)
print("a match started from the keyboard")
