#!/usr/bin/env python3
"""The window on a screen smaller than its configured 1440 x 900: it opens within the work area with the pages'
corners in view, and comes back at the size and place the user last gave it. A screen of its own, 1280 x 800: bare
at first, as a window manager would not shrink the window for it, then with openbox, which frames and places it.

Usage: small_screen_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import os
import re
import subprocess

import harness
import media
import sealed
from harness import WindowTest, end_group, own_group, wait_for

SCREEN = (1280, 800)

IN_VIEW = """
const r = document.querySelector(arguments[0])?.getBoundingClientRect();
return r !== undefined && r.width > 0 && r.left >= 0 && r.top >= 0 &&
       r.right <= window.innerWidth && r.bottom <= window.innerHeight;
"""

# Each tile menu button inside the scroll area's view, with whether a press at its centre reaches it.
MENU_BUTTONS_IN_VIEW = """
const area = document.querySelector('.archive-scroll')?.getBoundingClientRect();
if (area === undefined) return [];
return [...document.querySelectorAll('.archive-menu-button')].flatMap(button => {
  const r = button.getBoundingClientRect();
  if (r.top < area.top || r.bottom > area.bottom) return [];
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return [{label: button.getAttribute('aria-label'), right: r.right, reached: button.contains(hit)}];
});
"""


def start_screen(size):
    """An X server of `size` (width, height); answers its process. DISPLAY then names it."""
    read, write = os.pipe()
    # Never reset (see tests/desktop-session.sh).
    server = own_group(subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size[0]}x{size[1]}x24",
                                         "-nolisten", "tcp", "-noreset"], pass_fds=[write], stderr=subprocess.DEVNULL,
                                        start_new_session=True))
    os.close(write)
    with os.fdopen(read) as f:
        os.environ["DISPLAY"] = ":" + f.readline().strip()
    return server


def start_window_manager():
    manager = own_group(subprocess.Popen(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL,
                                         start_new_session=True))
    try:
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                 subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout)
    except BaseException:
        end_group(manager)
        raise
    return manager


def window_frame():
    """The main window's frame on the screen, title bar and borders included: (x, y, width, height)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    window = re.search(r'(0x[0-9a-f]+) "ZizaroduDava": \("zizarodudava"', tree).group(1)
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))  # noqa: E731
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    left, right, top, bottom = (int(n) for n in re.findall(r"\d+", extents.partition("=")[2])) if "=" in extents \
        else (0, 0, 0, 0)
    return (value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
            value("Width") + left + right, value("Height") + top + bottom)


class OwnScreen:
    """A window test class's X server of SCREEN's size, with a window manager when MANAGED; `screen` lists the
    processes to end with the class."""

    SCREEN = None
    MANAGED = False

    @classmethod
    def setUpClass(cls):
        cls.display = os.environ["DISPLAY"]
        cls.screen = []
        try:
            cls.screen.append(start_screen(cls.SCREEN))
            if cls.MANAGED:
                cls.screen.append(start_window_manager())
        except BaseException:
            cls.end_screen()
            raise
        # A set-up that fails past here ends the screen through tearDownClass.
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.end_screen()

    @classmethod
    def end_screen(cls):
        for process in reversed(cls.screen):
            try:
                process.terminate()
                process.wait(timeout=20)
            finally:
                end_group(process)
        cls.screen = []
        os.environ["DISPLAY"] = cls.display


class SmallScreenTest(OwnScreen, WindowTest):
    SCREEN = SCREEN

    def test_a_new_window_fits_the_screen(self):
        wait_for(lambda: window_frame()[2] == SCREEN[0])
        x, y, width, height = window_frame()
        self.assertGreaterEqual(x, 0)
        self.assertGreaterEqual(y, 0)
        self.assertLessEqual(x + width, SCREEN[0])
        self.assertLessEqual(y + height, SCREEN[1])

        self.sign_in("small.screen@example.com")
        wait_for(lambda: self.text_of(".home-menu-toggle") is not None)
        self.assertTrue(self.driver.run(IN_VIEW, ".home-menu-toggle"))
        self.assertTrue(self.driver.run(IN_VIEW, ".build-label"))

    def test_comes_back_as_the_user_left_it(self):
        type(self).screen.append(start_window_manager())
        self.driver.call("POST", "/window/rect", {"x": 60, "y": 20, "width": 1150, "height": 740})
        wait_for(lambda: window_frame()[0] == 60 and window_frame()[1] == 20)
        left_as = window_frame()
        self.restart()
        wait_for(lambda: window_frame() == left_as)
        self.assertTrue(os.path.exists(os.path.join(self.env["XDG_STATE_HOME"], "com.quorvane.file",
                                                    "window-state.ini")))

    def test_tile_menus_at_the_right_edge_take_their_clicks(self):
        # Enough files that the grid scrolls: the overlay scrollbar then takes the clicks over the area's right edge.
        photos = [media.make_jpeg(os.path.join(self.folder, f"edge-{n}.jpg"), f"0x{n * 30:02x}3a93") for n in range(8)]
        self.restart(dialogs=[[photo] for photo in photos])
        if self.session() is None:
            self.sign_in("small.screen@example.com")
        for photo in photos:
            sealed.seal_chosen_file(self, photo, "edge")
        self.open_page("/archive")
        wait_for(lambda: len(self.driver.run(MENU_BUTTONS_IN_VIEW)) >= 2)
        buttons = self.driver.run(MENU_BUTTONS_IN_VIEW)
        self.assertEqual([b for b in buttons if not b["reached"]], [])
        rightmost = max(buttons, key=lambda b: b["right"])["label"]
        self.click(f'[aria-label="{rightmost}"]')
        wait_for(lambda: self.text_of(".archive-menu") is not None)


if __name__ == "__main__":
    harness.main(__doc__)
