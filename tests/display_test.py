#!/usr/bin/env python3
"""The test session's display takes every program that opens it while others come and go: two programs open and
close it over and over at once, and not one opening is refused.

Usage: display_test.py. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import ctypes
import os
import sys
import threading

OPENINGS = 1000


def refused_openings(x11, count, refused):
    for _ in range(count):
        display = x11.XOpenDisplay(None)
        if not display:
            refused.append(1)
        else:
            x11.XCloseDisplay(display)


def main():
    if not (os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS")):
        session = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop-session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(__file__)])
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XInitThreads()
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    refused = []
    # Threads stand for the programs: each opening is a connection of its own, as a program's is.
    openers = [threading.Thread(target=refused_openings, args=(x11, OPENINGS, refused)) for _ in range(2)]
    for opener in openers:
        opener.start()
    for opener in openers:
        opener.join()
    print(f"{len(refused)} of {2 * OPENINGS} openings of the display refused")
    sys.exit(1 if refused else 0)


if __name__ == "__main__":
    main()
