# Drives the game's window under a virtual X server with XTest key events:
# past the splash, CREATE GAME, the time limit down to 30 s, START GAME,
# then waits for the match to end (the game keeps its recording).
import os, sys, time
from Xlib import display

# The shared module is read from the source tree, which a test leaves as it
# found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xwindow
from xwindow import take_keyboard, wait_for_window

d = display.Display()
win = wait_for_window(d)
if not win:
    print("no window")
    sys.exit(1)
g = take_keyboard(d, win)


def press(name, hold=0.15, gap=0.35):
    xwindow.press(d, name, hold, gap)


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
