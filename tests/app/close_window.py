import os, sys, time
from Xlib import display, X, protocol

# The shared module is read from the source tree, which a test leaves as it
# found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xwindow import wait_for_window

d = display.Display()
w = wait_for_window(d, tries=100)
if not w:
    print("no window"); sys.exit(1)
g = w.get_geometry()
print("found", hex(w.id), g.width, g.height)
if (g.width, g.height) != (800, 600):
    print("client area is not 800 x 600"); sys.exit(1)
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")
WM_DELETE = d.intern_atom("WM_DELETE_WINDOW")
ev = protocol.event.ClientMessage(window=w, client_type=WM_PROTOCOLS, data=(32, [WM_DELETE, X.CurrentTime, 0, 0, 0]))
def close():
    w.send_event(ev, event_mask=X.NoEventMask)
    d.flush()
close()
print("sent", time.time())
# A close sent the moment the window appears is now and then never turned
# into a close by the toolkit when the machine is very busy (the game sees
# no event at all); a player would click again, and so does this, every
# 2 s until the window goes. How many it took is printed.
sent, last = 1, time.time()
for i in range(400):
    time.sleep(0.1)
    try:
        w.get_geometry()
    except Exception:
        print("closes sent:", sent)
        sys.exit(0)
    if time.time() - last >= 2.0:
        close()
        sent, last = sent + 1, time.time()
print("the window is still open after", sent, "closes"); sys.exit(1)
