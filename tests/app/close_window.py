import os, sys, time
from Xlib import display, X, protocol

# The shared module is read from the source tree, which a test leaves as it
# found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Watching the display starts before the game does (the file named by the
# first argument tells the script that starts it), so the close goes to the
# game's window the moment it is mapped: the earliest a player or a window
# manager could send one.
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
d.sync()
open(sys.argv[1], "w").close()


def title(w):
    try:
        return w.get_wm_name()
    except Exception:
        return None  # gone again already


# The game's window: the first one mapped that was made 800 x 600 or is
# titled QUILO (one gone again at once has no title left to read).
w, made = None, {}
deadline = time.time() + 30
while w is None and time.time() < deadline:
    while w is None and d.pending_events():
        e = d.next_event()
        if e.type == X.CreateNotify:
            made[e.window.id] = (e.width, e.height)
        elif e.type == X.MapNotify and (made.get(e.window.id) == (800, 600) or title(e.window) == "QUILO"):
            w = e.window
    time.sleep(0.01)
if not w:
    print("no window"); sys.exit(1)
try:
    g = w.get_geometry()
except Exception:
    print("the window went as soon as it showed"); sys.exit(1)
if (g.width, g.height) != (800, 600):
    print("client area is", g.width, "x", g.height, "not 800 x 600"); sys.exit(1)
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")
WM_DELETE = d.intern_atom("WM_DELETE_WINDOW")
ev = protocol.event.ClientMessage(window=w, client_type=WM_PROTOCOLS, data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0]))
def close():
    w.send_event(ev, event_mask=X.NoEventMask)
    d.flush()
close()
print("found", hex(w.id), "and sent the close", time.time())
# A player whose click went unnoticed clicks again, and so does this, every
# 2 s until the window goes. How many it took is printed.
sent, last = 1, time.time()
for i in range(400):
    time.sleep(0.1)
    try:
        w.get_geometry()
    except Exception:
        # Gone: it must have been the game's one window, not one that another
        # takes the place of, which a close sent to this one would not reach.
        time.sleep(0.5)
        while d.pending_events():
            e = d.next_event()
            if e.type == X.MapNotify and e.window.id != w.id and title(e.window) == "QUILO":
                print("the window was replaced by another,", hex(e.window.id), "after it showed"); sys.exit(1)
        print("closes sent:", sent)
        sys.exit(0)
    if time.time() - last >= 2.0:
        close()
        sent, last = sent + 1, time.time()
print("the window is still open after", sent, "closes"); sys.exit(1)
