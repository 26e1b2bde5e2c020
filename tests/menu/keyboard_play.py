# Drives the game's window under a virtual X server with XTest key events:
# the main screen comes up, survives the full-screen keys, and the keyboard
# alone starts a match. The
# pictures are read back from the window: the menus are blue, the arena red.
import os, sys, time, zlib, struct
from Xlib import display, X, XK
from Xlib.ext import xtest

# The shared module is read from the source tree, which a test leaves as it
# found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xwindow
from xwindow import take_keyboard, wait_for_window

out_dir = sys.argv[1] if len(sys.argv) > 1 else ""
d = display.Display()
win = wait_for_window(d)
if not win:
    print("no window")
    sys.exit(1)
g = take_keyboard(d, win)


def press(name, hold=0.15, gap=0.35):
    xwindow.press(d, name, hold, gap)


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
