# Plays the real game's window (under a virtual X server) into the largest
# match from the keyboard, as a person would: past the splash, Create Game,
# the arena up to 8 players, START GAME. Then, once the match is under way,
# tells the measuring shim to start (SIGUSR1 to the game) and waits.
#
#   match_rate.py GAME_PID
import os, signal, sys, time
from Xlib import display, X

# The shared module is read from the source tree, which a test leaves as it
# found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from xwindow import press, wait_for_window

pid = int(sys.argv[1])
d = display.Display()
win = wait_for_window(d)
if not win:
    print("match_rate: no window")
    sys.exit(1)
g = win.get_geometry()
win.set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()


def key(name):
    press(d, name, gap=0)


time.sleep(3.0)
key("Return")  # past the splash
time.sleep(1.5)
key("Return")  # Create Game
time.sleep(2.5)  # the create screen's buttons slide in
# The arrow keys go along a row of buttons and between rows: down to the
# arena's left arrow, across to its right one, pressed up to 8 players (it
# stops there; twice, in case a press goes unseen), down past the time
# limit's right arrow to START GAME.
for k in ("Down", "Right", "Return", "Return", "Down", "Down", "Return"):
    key(k)
    time.sleep(0.5)
time.sleep(7.0)  # the start delay, the fade into the arena


def mean_rgb():
    img = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    data = img.data
    idx = range(0, len(data) - 3, 4 * 7)
    b = sum(data[i] for i in idx) / len(idx)
    gr = sum(data[i + 1] for i in idx) / len(idx)
    r = sum(data[i + 2] for i in idx) / len(idx)
    return r, gr, b


# The menus are blue; a match shows the arena.
r, gr, b = mean_rgb()
print("match_rate: the window's mean rgb %.0f %.0f %.0f" % (r, gr, b))
if os.environ.get("QUILO_MATCH_SHOT"):
    img = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    open(os.environ["QUILO_MATCH_SHOT"], "wb").write(img.data)
os.kill(pid, signal.SIGUSR1)
