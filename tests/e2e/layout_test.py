#!/usr/bin/env python3
"""The pages on screens of 1024 x 768, 1280 x 800 and 1920 x 1080, each of its own, with more files than one screen
of tiles: nothing grows wider than the window or slides under another column, each column scrolls as one region,
the grid keeps room for its tiles under the queue and a notice, a tile's menu opens whole inside the window and stays
beside its button until the user scrolls, and the keyboard reaches, keeps and gives back the focus with a ring that
can be seen. Home never shows an empty Archive while its listing comes, and the certificate studio's asset list keeps
clear of the note under it. Then a window kept on a larger screen, opened on 1024 x 768 with a window manager, fits
the screen.

Usage: layout_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import os

import harness
import media
from harness import RECORD_TEXTS, TWO_FRAMES, WindowTest, wait_for
from small_screen_test import OwnScreen, window_frame

SEALED = 12
COLLECTION = "Layout"

# The rectangle of the first element matching the selector, or null.
RECT = """
const r = document.querySelector(arguments[0])?.getBoundingClientRect();
return r === undefined ? null : {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
                                 height: r.height};
"""

# Each control of the Archive's command bar, with whether a press at its centre reaches it.
BAR_CONTROLS = """
return [...document.querySelectorAll('.frame-archive-bar button, .frame-archive-bar input')].map(control => {
  const r = control.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return {name: control.textContent.trim() || control.id, right: r.right, reached: control.contains(hit)};
});
"""

# Whether the search field shows its whole placeholder: its text measured in the field's font against its width.
PLACEHOLDER_FITS = """
const input = document.getElementById('archive-search');
const style = getComputedStyle(input);
const context = document.createElement('canvas').getContext('2d');
context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
return {text: context.measureText(input.placeholder).width, room};
"""

SCROLLS = "const e = document.querySelector(arguments[0]); return e.scrollHeight - e.clientHeight;"

# The focused control's ring as drawn (its own outline, or that of a box around it made to show it) and the
# contrast of the ring's colour against what lies behind it.
FOCUS_RING = """
const rgba = text => { const n = text.match(/[\\d.]+/g).map(Number); return [n[0], n[1], n[2], n.length > 3 ? n[3] : 1]; };
const luminance = ([r, g, b]) => { const c = v => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
                                   return 0.2126 * c(r) + 0.7152 * c(g) + 0.0722 * c(b); };
const behind = element => {
  const layers = [];
  for (let e = element; e !== null; e = e.parentElement) {
    const colour = rgba(getComputedStyle(e).backgroundColor);
    if (colour[3] > 0) layers.push(colour);
    if (colour[3] === 1) break;
  }
  let colour = [6, 10, 18];
  for (const [r, g, b, a] of layers.reverse()) colour = [r * a + colour[0] * (1 - a), g * a + colour[1] * (1 - a), b * a + colour[2] * (1 - a)];
  return colour;
};
const focused = document.activeElement;
if (focused === null || focused === document.body) return null;
let ringed = focused;
for (let e = focused; e !== null; e = e.parentElement) {
  if (getComputedStyle(e).outlineStyle !== 'none' && e.matches(':focus-visible, :focus-within')) { ringed = e; break; }
}
const style = getComputedStyle(ringed);
const ring = rgba(style.outlineColor);
const [light, dark] = [luminance(ring), luminance(behind(ringed.parentElement))].sort((a, b) => b - a);
return {control: (focused.getAttribute('aria-label') || focused.textContent.trim() || focused.id || focused.tagName).slice(0, 40),
        style: style.outlineStyle, width: parseFloat(style.outlineWidth), contrast: (light + 0.05) / (dark + 0.05)};
"""

# The open tile menu: whether it lies whole inside the window, and the items a press at their centre misses.
MENU_WHOLE = """
const menu = document.querySelector('.archive-menu');
if (menu === null) return null;
const r = menu.getBoundingClientRect();
const missed = [...menu.querySelectorAll('[role=menuitem]')].filter(item => {
  const b = item.getBoundingClientRect();
  return !item.contains(document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2));
}).map(item => item.textContent);
return {inside: r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight,
        missed, rect: [r.left, r.top, r.right, r.bottom]};
"""

# The menu buttons of the tiles wholly in the grid's view, top left first and bottom right last.
MENU_BUTTONS = """
const area = document.querySelector('.archive-scroll').getBoundingClientRect();
return [...document.querySelectorAll('.archive-menu-button')].filter(b => {
  const r = b.getBoundingClientRect();
  return r.top >= area.top && r.bottom <= area.bottom;
}).map(b => b.getAttribute('aria-label'));
"""

# How many rows of tiles lie wholly in view: in the scrolling region, below its head while the head stays.
ROWS_IN_VIEW = """
const area = document.querySelector('.archive-scroll').getBoundingClientRect();
const pinned = document.querySelector('.archive-head-pinned');
const top = pinned === null ? area.top : pinned.getBoundingClientRect().bottom;
const tops = new Set([...document.querySelectorAll('.archive-tile')].map(t => t.getBoundingClientRect())
  .filter(r => r.top >= top && r.bottom <= area.bottom).map(r => Math.round(r.top)));
return tops.size;
"""
# Scrolls the level's one region to where its files begin.
SCROLL_TO_FILES = """
const area = document.querySelector('.archive-scroll');
area.scrollTop = document.querySelector('.archive-head-pinned') === null ? document.querySelector('.archive-head').offsetHeight : 0;
"""

# Whether the open tile menu lies against its button, above or below it; null while no menu is open.
MENU_BESIDE_BUTTON = """
const menu = document.querySelector('.archive-menu');
if (menu === null) return null;
const m = menu.getBoundingClientRect();
const b = menu.closest('.archive-menu-anchor').getBoundingClientRect();
return Math.abs(m.top - b.bottom) < 1 || Math.abs(m.bottom - b.top) < 1;
"""

# The open tile menu's item under the point (x, y), by its text.
ITEM_AT = "return document.elementFromPoint(arguments[0], arguments[1])?.closest('.archive-menu [role=menuitem]')?.textContent ?? null"

# Scrolls the level's region 24 px down by script; answers how far it went.
PAGE_SCROLL = """
const area = document.querySelector('.archive-scroll');
const was = area.scrollTop;
area.scrollTop = was + 24;
return area.scrollTop - was;
"""

CLICK_STUDIO_LINK = "[...document.querySelectorAll('.frame-nav-link')].find(a => a.textContent === arguments[0]).click()"

# How much of what lies behind an element shows through it: 0 when its own background and every ancestor's opacity
# hide it.
SEEN_THROUGH = """
let shown = 1;
for (let e = document.querySelector(arguments[0]); e !== null; e = e.parentElement) shown *= parseFloat(getComputedStyle(e).opacity);
const background = getComputedStyle(document.querySelector(arguments[0])).backgroundColor.match(/[\\d.]+/g).map(Number);
return 1 - shown * (background.length > 3 ? background[3] : 1);
"""

# Home's words for an Archive with nothing in it, and where it shows them.
EMPTY_STATES = ("Anchor the Original.", "No libraries yet.", "Nothing Quorvaneed yet.")
EMPTY_STATE_PLACES = ".home-hero h1, .home-quiet"

# The certificate studio's asset list and the note under it: how far below the lowest row drawn (a row is drawn only
# inside the list's box) the note begins, and whether a press on the note's first line reaches the note.
LIST_ABOVE_NOTE = """
const list = document.querySelector('.certificate-assets');
const box = list.getBoundingClientRect();
const note = document.querySelector('.certificate-inspector-note');
const n = note.getBoundingClientRect();
const rows = [...list.querySelectorAll('li')].map(row => row.getBoundingClientRect()).filter(r => r.top < box.bottom);
const drawnTo = Math.max(...rows.map(r => Math.min(r.bottom, box.bottom)));
return {gap: n.top - drawnTo, cut: rows.some(r => r.bottom > box.bottom),
        reached: note.contains(document.elementFromPoint(n.left + 4, n.top + 2))};
"""

IN_MENU = "return document.activeElement?.closest('.home-menu-drawer') != null"
IN_DIALOG = "return document.activeElement?.closest('[role=dialog]')?.getAttribute('aria-label') ?? null"
FOCUSED = ("const e = document.activeElement; "
           "return e === null || e === document.body ? null : (e.getAttribute('aria-label') || e.textContent.trim());")


def within(frame, screen):
    x, y, width, height = frame
    return x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1]


class PagesOnASmallScreen(OwnScreen):
    """The checks, run on each screen below."""

    sealed = None

    def prepared(self):
        """Signed in with SEALED photographs in an Archive of their own beside the welcome samples; answers that
        Archive's id, once per class."""
        cls = type(self)
        if cls.sealed is not None:
            return cls.sealed
        photos = [media.make_jpeg(os.path.join(self.folder, f"layout-{n:02}.jpg"), f"0x{n * 20:02x}5a93")
                  for n in range(SEALED)]
        backups = os.path.join(self.folder, "backups")
        os.makedirs(backups)
        queued = [media.make_jpeg(os.path.join(self.folder, f"queued-{n}.jpg"), f"0x{n * 60:02x}935a") for n in range(2)]
        # The dialogs' answers in the order the tests ask, which is the order of their names: a backup for the
        # menu's test, then the queued files and a backup for the grid's.
        self.restart(dialogs=[photos, [backups], queued, [backups]])
        self.sign_in(f"layout.{self.SCREEN[0]}@example.com")
        self.assertEqual(self.invoke("select_media_many"), photos)
        for photo in photos:
            asset = self.invoke("seal_media_file", {"path": photo, "collectionId": "layout",
                                                    "collectionName": COLLECTION})
        cls.sealed = asset["archiveId"]
        return cls.sealed

    def open_archive(self):
        self.open_page(f"/archive?archive={self.prepared()}")
        wait_for(lambda: len(self.texts_of(".archive-tile")) >= 4)

    def rect(self, css):
        return self.driver.run(RECT, css)

    def shot(self, name):
        self.review_shot(f"layout-{self.SCREEN[0]}x{self.SCREEN[1]}-{name}")

    def test_home_keeps_to_the_window_and_its_strip_scrolls(self):
        self.prepared()
        # Reached through its link in the frame: while the listing comes, Home says nothing of an empty Archive.
        self.open_page("/archive")
        wait_for(lambda: self.text_of(".frame-nav-link") is not None)
        self.driver.run(RECORD_TEXTS, EMPTY_STATE_PLACES)
        self.driver.run(CLICK_STUDIO_LINK, "Home")
        wait_for(lambda: len(self.texts_of(".home-film-card")) >= 10)
        self.assertEqual([text for text in self.shown() if text.startswith(EMPTY_STATES)], [])
        self.shot("home")
        page_width = self.driver.run("return document.documentElement.scrollWidth")
        print(f"home at {self.SCREEN}: page {page_width} px wide", flush=True)
        self.assertLessEqual(page_width, self.SCREEN[0])
        strip = self.rect(".home-film-strip")
        self.assertLessEqual(strip["right"], self.SCREEN[0])
        self.assertGreater(self.driver.run("const s = document.querySelector('.home-film-strip'); "
                                           "return s.scrollWidth - s.clientWidth"), 0)
        new_library = self.driver.run("return [...document.querySelectorAll('.home-section-head button')]"
                                      ".find(b => b.textContent.trim() === 'New library').getBoundingClientRect().right")
        self.assertLessEqual(new_library, self.SCREEN[0])
        # The page scrolls above the build label: nothing of it, the film strip included, passes under the label.
        self.assertLessEqual(self.driver.run(SCROLLS, "html"), 0)
        self.assertLessEqual(self.rect(".home-frame")["bottom"], self.rect(".build-label")["top"])
        self.driver.run("document.querySelector('.home-frame').scrollTop = 10000")
        self.shot("home-end")
        self.assertLessEqual(self.rect(".home-film-strip")["bottom"], self.rect(".build-label")["top"])

        # Its menu is opaque: the page under it does not show through.
        self.driver.run("document.querySelector('.home-frame').scrollTop = 0")
        self.driver.run("document.querySelector('.home-menu-toggle').click()")
        wait_for(lambda: self.text_of(".home-menu-drawer") is not None)
        self.shot("home-menu")
        self.assertEqual(self.driver.run(SEEN_THROUGH, ".home-menu-drawer"), 0)
        self.press_keys("\ue00c")

    def test_the_archive_scrolls_as_one_region_beside_its_toolbar_and_inspector(self):
        titled = self.first_asset()
        self.invoke("update_archive_asset_meta", {"assetId": titled, "title": "A title set for the inspector",
                                                  "description": "Kept beside the photograph."})
        self.open_archive()
        # Two files through the queue, whose rows stay above the grid, and a notice, as after any action.
        self.assertTrue(self.click_button("Choose files…", ".archive-drop"))
        wait_for(lambda: len(self.texts_of(".queue-row[data-state=sealed]")) == 2, 60)
        self.assertTrue(self.click_button("Backup", ".archive-tools"))
        wait_for(lambda: self.text_of(".archive-notice") is not None, 60)
        self.driver.run("document.getElementById(arguments[0]).click()", f"asset-{titled}")
        self.shot("archive")

        stage, grid = self.rect(".frame-stage"), self.rect(".archive-scroll")
        print(f"archive at {self.SCREEN}: grid {grid['height']:.0f} px high of a stage of {stage['height']:.0f} px, "
              f"level scrolls {self.driver.run(SCROLLS, '.archive-files-level')} px", flush=True)
        self.assertLessEqual(self.driver.run(SCROLLS, ".archive-files-level"), 0)
        self.assertLessEqual(self.driver.run(SCROLLS, ".frame-stage"), 0)
        self.assertGreater(self.driver.run(SCROLLS, ".archive-scroll"), 0)
        self.assertGreaterEqual(grid["bottom"], stage["bottom"] - 24)
        # The files take the region's height once its one scroll brings them up.
        pinned = self.text_of(".archive-head-pinned") is not None
        self.driver.run(SCROLL_TO_FILES)
        try:
            wait_for(lambda: self.driver.run(ROWS_IN_VIEW) >= 2, 5)
        finally:
            self.shot("archive-files")
            rows = self.driver.run(ROWS_IN_VIEW)
            print(f"archive at {self.SCREEN}: {rows} rows of tiles in view under the queue and a notice, the head "
                  f"{'pinned' if pinned else 'scrolled away'}", flush=True)
        self.driver.run("document.querySelector('.archive-scroll').scrollTop = 0")

        # On a laptop's screen the selected file's actions are in view without scrolling the inspector, its title
        # set; a smaller screen scrolls the inspector.
        wait_for(lambda: self.text_of(".inspector-name") == "A title set for the inspector")
        send, inspector = self.rect(".inspector-send button"), self.rect(".frame-inspector")
        print(f"inspector at {self.SCREEN}: Send proof ends at {send['bottom']:.0f} px of {inspector['bottom']:.0f}",
              flush=True)
        if self.SCREEN[1] >= 800:
            self.assertLessEqual(send["bottom"], inspector["bottom"])

        # A notice is its page's: the Certificate Studio, reached inside the window, does not show it.
        self.driver.run(CLICK_STUDIO_LINK, "Certificate Studio")
        wait_for(lambda: self.rect(".certificate-sheet") is not None)
        self.assertIsNone(self.text_of(".certificate-notice"))

    def test_a_tiles_menu_opens_whole_inside_the_window(self):
        self.open_archive()
        # Rows of tiles from the region's top to its bottom: a menu near either edge of the window.
        self.driver.run(SCROLL_TO_FILES)
        wait_for(lambda: len(self.driver.run(MENU_BUTTONS)) >= 4)
        buttons = self.driver.run(MENU_BUTTONS)
        self.assertGreaterEqual(len(buttons), 2)
        for label in (buttons[0], buttons[-1]):
            self.click(f'[aria-label="{label}"]')
            wait_for(lambda: self.driver.run(MENU_WHOLE) is not None)
            for opened in ("menu", "Archives"):
                if opened == "Archives":
                    self.assertTrue(self.click_button("Move to Archive", ".archive-menu"))
                    wait_for(lambda: self.text_of(".archive-menu-targets") is not None)
                whole = self.driver.run(MENU_WHOLE)
                print(f"menu of {label} with its {opened} at {self.SCREEN}: {whole['rect']}", flush=True)
                self.assertTrue(whole["inside"], whole)
                self.assertEqual(whole["missed"], [])
            self.shot(f"menu-{'first' if label == buttons[0] else 'last'}")
            self.press_keys("\ue00c")
            wait_for(lambda: self.text_of(".archive-menu") is None)

    def test_nothing_in_a_tiles_menu_moves_under_the_pointer(self):
        self.open_archive()
        self.driver.run(SCROLL_TO_FILES)
        wait_for(lambda: len(self.driver.run(MENU_BUTTONS)) >= 4)
        buttons = self.driver.run(MENU_BUTTONS)
        for label in (buttons[0], buttons[-1]):
            # Pressed on a tile not yet selected: the press selects it, and its inspector loads behind the menu.
            self.driver.run("document.activeElement?.blur()")
            self.press_at(*self.centre(f'[aria-label="{label}"]'))
            wait_for(lambda: self.driver.run(MENU_BESIDE_BUTTON))
            self.driver.run_async(TWO_FRAMES)
            move = "[role=menu] [aria-expanded]"
            pressed_at = self.centre(move)
            for opened in ("true", "false", "true"):
                self.press_at(*pressed_at)
                wait_for(lambda: self.driver.run(f"return document.querySelector('{move}')?.getAttribute('aria-expanded')")
                         == opened)
                self.driver.run_async(TWO_FRAMES)
                self.assertEqual(self.driver.run(ITEM_AT, *pressed_at), "Move to Archive", (label, opened))
                self.assertTrue(self.driver.run(MENU_BESIDE_BUTTON))
                self.assertEqual(self.driver.run(MENU_WHOLE)["missed"], [])
            self.shot(f"menu-list-{'first' if label == buttons[0] else 'last'}")
            self.press_keys("\ue00c")
            wait_for(lambda: self.text_of(".archive-menu") is None)

    def test_a_tiles_menu_follows_its_button_until_the_user_scrolls(self):
        self.open_archive()
        wait_for(lambda: len(self.driver.run(MENU_BUTTONS)) >= 2)
        self.click(f'[aria-label="{self.driver.run(MENU_BUTTONS)[0]}"]')
        wait_for(lambda: self.driver.run(MENU_BESIDE_BUTTON))
        # A notice above the files, as an action elsewhere ends, moves the button: the menu goes with it.
        self.assertTrue(self.click_button("Backup", ".archive-tools"))
        wait_for(lambda: self.text_of(".archive-notice") == "Backup saved.", 60)
        self.driver.run_async(TWO_FRAMES)
        self.assertTrue(self.driver.run(MENU_BESIDE_BUTTON))
        # So does a scroll the page makes, as a click's scroll into view.
        self.assertEqual(self.driver.run(PAGE_SCROLL), 24)
        self.driver.run_async(TWO_FRAMES)
        self.assertTrue(self.driver.run(MENU_BESIDE_BUTTON))
        # The user's own scroll closes it.
        area = self.rect(".archive-scroll")
        self.driver.call("POST", "/actions", {"actions": [{"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "origin": "viewport", "x": int(area["left"] + 40), "y": int(area["bottom"] - 40),
             "deltaX": 0, "deltaY": 120}]}]})
        self.driver.call("DELETE", "/actions")
        wait_for(lambda: self.text_of(".archive-menu") is None)
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-scroll')?.scrollTop ?? 0") > 24)

    def test_another_archive_opens_at_its_top(self):
        # Every file, scrolled down, then the Archive of most of them.
        self.prepared()
        self.open_page("/archive")
        wait_for(lambda: len(self.texts_of(".archive-tile")) >= 4)
        self.driver.run("document.querySelector('.archive-scroll').scrollTop = 400")
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-scroll')?.scrollTop ?? 0") > 0)
        # Moved to within the page, as its links do.
        self.driver.run("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))",
                        f"/archive?archive={self.prepared()}")
        wait_for(lambda: (self.text_of(".archive-title") or "").endswith(COLLECTION))
        self.driver.run_async(TWO_FRAMES)
        self.shot("archive-switched")
        self.assertEqual(self.driver.run("return document.querySelector('.archive-scroll').scrollTop"), 0)
        self.assertGreaterEqual(self.rect(".archive-title")["top"], self.rect(".archive-scroll")["top"])

    def test_the_command_bar_keeps_to_its_column(self):
        self.open_archive()
        self.assertEqual([c for c in self.driver.run(BAR_CONTROLS) if not c["reached"]], [])
        placeholder = self.driver.run(PLACEHOLDER_FITS)
        self.assertLessEqual(placeholder["text"], placeholder["room"])

    def test_the_archives_chips_and_counts_are_its_own(self):
        archive = self.prepared()
        held = sum(a["archiveId"] == archive for a in self.invoke("list_local_archive")["assets"])
        self.assertGreaterEqual(held, SEALED)
        self.open_archive()
        chips = self.texts_of(".archive-chips[aria-label=Filter] .archive-chip")
        self.assertEqual(chips[0], f"All {held}")
        self.assertIn(f"Photos {held}", chips)
        counts = [int(text.rsplit(" ", 1)[1]) for text in self.texts_of(".archive-status span")]
        self.assertEqual(sum(counts), held)

    def test_the_certificate_studio_opens_at_the_sheets_top(self):
        # The stage and inspector stay from page to page: a page left scrolled must not open the next one scrolled.
        self.open_archive()
        self.driver.run("document.querySelector('.archive-hit').click()")
        wait_for(lambda: self.text_of(".inspector-name") is not None)
        self.driver.run("document.querySelector('.frame-inspector').scrollTop = 10000")
        self.click_button("Open Certificate", ".frame-inspector")
        wait_for(lambda: self.rect(".certificate-sheet") is not None)
        self.assertEqual(self.driver.run("return document.querySelector('.frame-inspector').scrollTop"), 0)

        self.driver.run("document.querySelector('.frame-stage').scrollTop = 10000")
        self.driver.run(CLICK_STUDIO_LINK, "Proof Studio")
        wait_for(lambda: self.rect(".proof-stage") is not None)
        self.driver.run("document.querySelector('.frame-stage').scrollTop = 10000")
        self.driver.run(CLICK_STUDIO_LINK, "Certificate Studio")
        wait_for(lambda: self.rect(".certificate-sheet") is not None)
        self.shot("certificate-studio")
        sheet, stage = self.rect(".certificate-sheet"), self.rect(".frame-stage")
        print(f"certificate studio at {self.SCREEN}: sheet top {sheet['top']:.0f} px, stage top {stage['top']:.0f} px",
              flush=True)
        self.assertGreaterEqual(sheet["top"], stage["top"])

        # More files than the asset list shows: the row cut off at its end stays clear of the note under it.
        wait_for(lambda: self.text_of(".certificate-assets li") is not None)
        apart = self.driver.run(LIST_ABOVE_NOTE)
        print(f"certificate studio at {self.SCREEN}: the note {apart['gap']:.0f} px below the last row drawn, "
              f"{'a row cut off' if apart['cut'] else 'no row cut off'}", flush=True)
        self.assertGreaterEqual(apart["gap"], 8)
        self.assertTrue(apart["reached"])

    def first_asset(self):
        archive = self.prepared()
        return next(a["id"] for a in self.invoke("list_local_archive")["assets"] if a["archiveId"] == archive)


class At1024(PagesOnASmallScreen, WindowTest):
    SCREEN = (1024, 768)


class At1280(PagesOnASmallScreen, WindowTest):
    SCREEN = (1280, 800)

    def test_dialogs_and_menus_keep_and_give_back_the_focus(self):
        self.open_archive()
        # The tile menu: Escape from inside it gives the focus back to its button.
        self.driver.run("document.querySelector('.archive-menu-button').focus()")
        button = self.driver.run(FOCUSED)
        self.press_keys("\ue007")
        wait_for(lambda: self.text_of(".archive-menu") is not None)
        self.press_keys("\ue004")
        self.assertEqual(self.driver.run(FOCUSED), "Add title & description")
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of(".archive-menu") is None)
        self.assertEqual(self.driver.run(FOCUSED), button)

        # A drawer opened from the menu takes the focus, keeps Tab inside, closes on Escape and gives it back.
        self.press_keys("\ue007")
        wait_for(lambda: self.text_of(".archive-menu") is not None)
        self.press_keys("\ue004")
        self.press_keys("\ue007")
        wait_for(lambda: self.driver.run(IN_DIALOG) == "Title & description")
        for _ in range(7):
            self.press_keys("\ue004")
            self.assertEqual(self.driver.run(IN_DIALOG), "Title & description")
        self.press_keys("\ue008", "\ue004")
        self.assertEqual(self.driver.run(IN_DIALOG), "Title & description")
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of("[role=dialog]") is None)
        self.assertEqual(self.driver.run(FOCUSED), button)

        # The Archive's move drawer, and the new Archive sheet of the library level, the same way.
        self.driver.run("[...document.querySelectorAll('.archive-tools button')]"
                        ".find(b => b.textContent.trim() === 'Move Archive').focus()")
        self.press_keys("\ue007")
        wait_for(lambda: self.driver.run(IN_DIALOG) == f"Move {COLLECTION}")
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of("[role=dialog]") is None)
        self.assertEqual(self.driver.run(FOCUSED), "Move Archive")

        if self.text_of(".archive-title a") is None:
            self.open_page("/archive?library=unshelved")
        else:
            self.click(".archive-title a")
        wait_for(lambda: self.text_of(".archive-card-new") is not None)
        self.driver.run("document.querySelector('.archive-card-new').focus()")
        self.press_keys("\ue007")
        wait_for(lambda: self.driver.run(IN_DIALOG) == "New Archive")
        self.assertEqual(self.driver.run("return document.activeElement.name"), "name")
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of("[role=dialog]") is None)
        self.assertIn("New Archive", self.driver.run(FOCUSED))

        # The command palette the same way: Tab stays in it, Escape closes it, the focus goes back.
        self.driver.run("document.querySelector('.archive-card-new').focus()")
        self.press_keys("\ue009", "k")
        wait_for(lambda: self.driver.run(IN_DIALOG) == "Commands")
        for keys in (("\ue004",), ("\ue004",), ("\ue008", "\ue004")):
            self.press_keys(*keys)
            self.assertEqual(self.driver.run(IN_DIALOG), "Commands")
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of("[role=dialog]") is None)
        self.assertIn("New Archive", self.driver.run(FOCUSED))

        # And Home's menu.
        self.open_page("/home")
        wait_for(lambda: self.text_of(".home-menu-toggle") is not None)
        self.driver.run("document.querySelector('.home-menu-toggle').focus()")
        self.press_keys("\ue007")
        wait_for(lambda: self.driver.run(IN_MENU))
        for keys in (("\ue008", "\ue004"), ("\ue004",)):
            self.press_keys(*keys)
            self.assertTrue(self.driver.run(IN_MENU))
        self.press_keys("\ue00c")
        wait_for(lambda: self.text_of(".home-menu-drawer") is None)
        self.assertEqual(self.driver.run(FOCUSED), "☰  Menu")

    def test_every_control_reached_by_tab_shows_a_ring_that_can_be_seen(self):
        self.open_archive()
        self.driver.run("document.querySelector('.archive-hit').click()")
        wait_for(lambda: self.text_of(".inspector-name") is not None)
        self.driver.run("document.activeElement.blur()")
        rings = []
        self.press_keys("/")
        rings.append(self.driver.run(FOCUS_RING))
        for _ in range(60):
            self.press_keys("\ue004")
            rings.append(self.driver.run(FOCUS_RING))
        self.shot("focus")
        rings = [r for r in rings if r is not None]
        self.assertEqual(rings[0]["control"], "archive-search")
        self.assertGreater(len({r["control"] for r in rings}), 20)
        print("weakest ring:", min(rings, key=lambda r: r["contrast"]), flush=True)
        self.assertEqual([r for r in rings if r["style"] == "none" or r["width"] < 2 or r["contrast"] < 3], [])


class At1920(PagesOnASmallScreen, WindowTest):
    SCREEN = (1920, 1080)


class RestoredOnASmallerScreen(OwnScreen, WindowTest):
    """Kept at 1440 x 900 on a larger screen, opened on 1024 x 768 under a window manager."""

    SCREEN = (1024, 768)
    MANAGED = True

    def test_the_window_fits_the_screen(self):
        # Written while the program is away, which keeps its own state as it closes.
        type(self).stop()
        state = os.path.join(self.env["XDG_STATE_HOME"], "com.quorvane.file")
        os.makedirs(state, exist_ok=True)
        with open(os.path.join(state, "window-state.ini"), "w") as f:
            f.write("[main]\nx=240\ny=90\nwidth=1440\nheight=900\nmaximized=false\n")
        type(self).start()
        self.driver = type(self).driver
        # The window manager frames and places the window after it appears: given the time to, it fits.
        try:
            wait_for(lambda: within(window_frame(), self.SCREEN))
        except AssertionError:
            pass
        frame = window_frame()
        print(f"restored window frame: {frame[2]} x {frame[3]} at {frame[0]}, {frame[1]}", flush=True)
        self.assertTrue(within(frame, self.SCREEN), frame)


if __name__ == "__main__":
    harness.main(__doc__)
