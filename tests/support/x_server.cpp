/*
 * Sends a window the WM_DELETE_WINDOW client message over a display connection opened and closed
 * within the one call.
 */
#include "x_server.h"

#include <X11/Xlib.h>

namespace gwtest {

bool ask_to_close(const std::string& display, const std::string& id) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    // Read as decimal: "0x1a" would give window 0, and an id with no leading number throws.
    ev.xclient.window = ::Window(std::stoul(id));
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", 0);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", 0));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, ev.xclient.window, 0, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    // The request was sent; the window may still be open, or never have existed.
    return true;
}

}  // namespace gwtest
