#!/usr/bin/env python3
"""The program as users build it starts once: its window opens on its first page, whose first listing seals the
welcome sample through the core, and the program quits cleanly when the window is closed.

Usage: first_start_test.py PROGRAM. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import ctypes
import os
import subprocess
import sys
import tempfile
import time

APP_ID = "com.quorvane.file"
TITLE = "ZizaroduDava"
# Bounds far beyond a busy machine's start-up; each wait ends as soon as what it waits for is there.
START_BOUND_S = 300
QUIT_BOUND_S = 120
CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def window_named(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' in line:
            return int(line.split()[0], 16)
    return None


def ask_to_close(window):
    """What a desktop's close button sends: WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display")
    event = XEvent()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    x11.XSendEvent(display, window, False, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def wait_for(what, check, process, bound_s):
    deadline = time.monotonic() + bound_s
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        if process.poll() is not None:
            raise AssertionError(f"the program ended ({process.returncode}) before {what}")
        time.sleep(0.1)
    raise AssertionError(f"no {what} within {bound_s} s")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not (os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS")):
        session = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop-session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(__file__), sys.argv[1]])
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="zd-first-start-") as home:
        env = dict(os.environ)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            env[name] = os.path.join(home, name.lower())
            os.makedirs(env[name])
        catalogue = os.path.join(env["XDG_DATA_HOME"], APP_ID, "archive", "index.json")
        output = open(os.path.join(home, "output.txt"), "w+")
        process = subprocess.Popen([program], env=env, stdout=output, stderr=subprocess.STDOUT)
        try:
            window = wait_for("window", lambda: window_named(TITLE), process, START_BOUND_S)

            def welcome_sealed():
                try:
                    with open(catalogue) as f:
                        return "welcome-sample" in f.read()
                except FileNotFoundError:
                    return False

            wait_for("first listing (the welcome sample sealed)", welcome_sealed, process, START_BOUND_S)
            ask_to_close(window)
            status = process.wait(timeout=QUIT_BOUND_S)
        except BaseException:
            process.kill()
            process.wait()
            output.seek(0)
            print(output.read(), file=sys.stderr)
            raise
        output.seek(0)
        if status != 0:
            print(output.read(), file=sys.stderr)
            raise AssertionError(f"the program quit with status {status}")
    print("started on its first page and quit cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
