#!/usr/bin/env python3
"""The pages' timing in the real window, each against its baseline measured in the same run:

- "/home" paints (first contentful paint) against the smallest page the app scheme serves, the 404 copy: the
  scheme has no blank page, and the 404 copy is the same page template with the least to draw. Target: within
  300 ms.
- With 10,000 photographs (thumbnails the program makes from photographs, about 130 KB each: bench/photographs.h;
  written inline as before the thumbnail store, and moved into it by the program's first load) at 1440x900,
  "/archive" from navigation to the first screen's tiles with every thumbnail on it loaded and decoded, reached two
  ways: by a full document load, and as users reach it, by a click on its link on "/home", where the program
  starts (a route change, timed from the click). Target: within 500 ms of the click, with a window manager, also
  printed as a ratio to one listing through the bridge, the baseline; and the pictures within 50 ms of their tiles
  (the median gap from the tiles in the DOM to their thumbnails decoded), and on "/home" within 50 ms of its cards. Both ways are timed first in the bare virtual display, then with a
  window manager (openbox) as every desktop has: without one, GTK asks the X server on every frame whether a
  window manager has appeared, and each of those round trips holds the window's thread, and with it every
  bridge message, while the display catches up.
- The same with 1,000, 10,000 and 100,000 small records (no thumbnails). Target: within 2.5 s at 100,000.
- With the 100,000 small records each tagged (3 to 5 tags), a tag added in the inspector, from the form's submit to
  the frame that shows the tag: the core's edit, the bridge, the page's update and its paint. Target: within 100 ms
  (the median). In alternating pairs, the same while another asset holds a tag with a quotation mark, a reverse
  solidus and a brace. Target: within 1.3x the plain one (the median of the pairs' ratios).
- With the photographs, "Save Certificate" from the press to its notice against one listing through the bridge
  in the page. Target: within the listing plus 300 ms. The first save, which loads pdf-lib, is reported apart.

Each median comes with the slowest round beside it; a figure without a target says "no goal". A phase that fails
prints each goal it had still to judge as "not met" with the failure, and the other phases still run. The benchmark
exits with status 1 when a target is not met or a phase failed.

Usage: window_bench.py PROGRAM STANDIN_SCRIPT CATALOGUE_WRITER [ROUNDS] [--only PHASE...]. The program is the
release build with test hooks. The phases are home, photographs, small (the small records' first screens) and tags
(the tag edits alone, without the first screens of their catalogue); all of them by default. Outside a desktop
session it runs itself inside tests/desktop-session.sh.
"""

import argparse
import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "smoke"))
from webdriver import end_session, in_desktop_session, start_session, wait_for  # noqa: E402

KEY = "publishable-bench-key"
EMAIL = "bench@example.com"
PHOTOS = 10_000
SMALL_RECORDS = (1_000, 10_000, 100_000)

# The time since the navigation started of the first contentful paint.
FIRST_PAINT = """
const done = arguments[arguments.length - 1];
const started = performance.now();
const look = () => {
  const entry = performance.getEntriesByName('first-contentful-paint')[0];
  if (entry !== undefined) done(entry.startTime);
  else if (performance.now() - started > 20000) done(null);
  else requestAnimationFrame(look);
};
look();
"""

# The time since the navigation started of the frame that first shows an element matching the selector, or null
# when the element was there before this script could watch for it.
SHOWN = """
const [selector, done] = [arguments[0], arguments[arguments.length - 1]];
if (document.querySelector(selector) !== null) { done(null); return; }
const watch = new MutationObserver(() => {
  if (document.querySelector(selector) === null) return;
  watch.disconnect();
  requestAnimationFrame(() => done({ at: performance.now(), count: document.querySelectorAll(selector).length }));
});
watch.observe(document, { childList: true, subtree: true });
"""

# Watches for the first screen of tiles and answers, as times since `since`, when they are in the DOM and when every
# thumbnail within the window is loaded and decoded (the frame after the last one's decode); then when the whole
# catalogue is shown (the page no longer prepares it: a large catalogue's first screen comes ahead of it).
WATCH_FIRST_SCREEN = """
const watchFirstScreen = (since, done) => {
  const onScreen = () => [...document.querySelectorAll('img.archive-thumb')].filter(image => {
    const box = image.getBoundingClientRect();
    return box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
  });
  const preparing = () => [...document.querySelectorAll('.archive-message')].some(m => m.textContent.startsWith('Preparing'));
  const whole = report => {
    if (!preparing()) { done({ ...report, wholeAt: performance.now() - since }); return; }
    const wait = new MutationObserver(() => {
      if (preparing()) return;
      wait.disconnect();
      requestAnimationFrame(() => done({ ...report, wholeAt: performance.now() - since }));
    });
    wait.observe(document, { childList: true, subtree: true });
  };
  const watch = new MutationObserver(() => {
    if (document.querySelector('.archive-tile') === null) return;
    watch.disconnect();
    requestAnimationFrame(() => {
      const tiles = { at: performance.now() - since, count: document.querySelectorAll('.archive-tile').length };
      const images = onScreen();
      Promise.all(images.map(image => image.decode().then(() => image.naturalWidth > 0, () => false)))
        .then(loaded => requestAnimationFrame(() => whole({ tiles, loadedAt: performance.now() - since,
                                                            images: images.length,
                                                            failed: loaded.filter(ok => !ok).length })));
    });
  });
  watch.observe(document, { childList: true, subtree: true });
};
"""

# The first screen of tiles since the navigation started; null when the tiles were there before this script could
# watch.
FIRST_SCREEN = WATCH_FIRST_SCREEN + """
const done = arguments[arguments.length - 1];
if (document.querySelector('.archive-tile') !== null) { done(null); return; }
watchFirstScreen(0, done);
"""

# Clicks the link the selector names and answers the first screen of tiles since the click.
FIRST_SCREEN_AFTER_CLICK = WATCH_FIRST_SCREEN + """
const [selector, done] = [arguments[0], arguments[arguments.length - 1]];
const link = document.querySelector(selector);
if (link === null || document.querySelector('.archive-tile') !== null) { done(null); return; }
const started = performance.now();
watchFirstScreen(started, done);
link.click();
"""

# Loads "/home" and answers, as times since the navigation, when its cards are in the DOM and when every picture on
# them within the window is loaded and decoded (the frame after the last one's decode); null when the cards were there
# before this script could watch.
HOME_PICTURES = """
const done = arguments[arguments.length - 1];
if (document.querySelector('.home-film-card') !== null) { done(null); return; }
const watch = new MutationObserver(() => {
  if (document.querySelector('.home-film-card') === null) return;
  watch.disconnect();
  requestAnimationFrame(() => {
    const cards = performance.now();
    const images = [...document.querySelectorAll('img.home-film-thumb, img.home-mosaic-cell')].filter(image => {
      const box = image.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
    });
    Promise.all(images.map(image => image.decode().then(() => image.naturalWidth > 0, () => false)))
      .then(loaded => requestAnimationFrame(() => done({ cards, shown: performance.now(), images: images.length,
                                                          failed: loaded.filter(ok => !ok).length })));
  });
});
watch.observe(document, { childList: true, subtree: true });
"""

# The home page's link to the Archive page.
ARCHIVE_LINK_ON_HOME = ".home-actions a[href='/archive']:not(.home-button-main)"

# One listing through the bridge, and a bare JSON.parse of the same answer's text.
LISTING = """
const done = arguments[arguments.length - 1];
const started = performance.now();
window.__bridge.invoke('list_local_archive', {}).then(answer => {
  const listed = performance.now() - started;
  const text = JSON.stringify(answer);
  const parsing = performance.now();
  JSON.parse(text);
  done({ listed, parsed: performance.now() - parsing, bytes: text.length });
}, error => done({ error: String(error) }));
"""

# Types the tag into the inspector's tag field, submits it and answers the time from the submit to the frame after the
# tag is shown; an error when it is not shown within 20 s.
TAG_EDIT = """
const [tag, done] = [arguments[0], arguments[arguments.length - 1]];
const input = document.querySelector('#asset-tag-input');
if (input === null) { done({ error: 'no tag field' }); return; }
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, tag);
input.dispatchEvent(new Event('input', { bubbles: true }));
requestAnimationFrame(() => {
  const shown = () => [...document.querySelectorAll('.inspector-tag')].some(chip => chip.textContent === `#${tag} ×`);
  const watch = new MutationObserver(() => {
    if (!shown()) return;
    watch.disconnect();
    requestAnimationFrame(() => done({ took: performance.now() - started }));
  });
  watch.observe(document.querySelector('.inspector-tags'), { childList: true, subtree: true, characterData: true });
  setTimeout(() => { watch.disconnect(); done({ error: `#${tag} not shown` }); }, 20000);
  const started = performance.now();
  input.form.requestSubmit();
});
"""

# Sets one asset's tags through the bridge, as a tag edit elsewhere leaves the file.
SET_TAGS = """
const [assetId, tags, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
window.__bridge.invoke('update_archive_tags', { assetId, tags, merge: false })
  .then(() => done(null), error => done(String(error)));
"""

# The first asset the tag file names.
FIRST_TAGGED = """
const done = arguments[arguments.length - 1];
window.__bridge.invoke('read_archive_tags', {}).then(text => done(Object.keys(JSON.parse(text))[0]),
                                                    error => done(null));
"""

# A tag holding what a JSON text escapes and what the page's quick read of the answer looks at twice.
SPELLED_TAG = 'say "cheese" \\ {x}'

# Presses "Save Certificate" and answers the time until its saved notice is shown.
SAVE = """
const done = arguments[arguments.length - 1];
const button = document.querySelector('.certificate-save');
const saved = () => document.querySelector('.certificate-notice')?.textContent.startsWith('Certificate saved to');
const watch = new MutationObserver(() => {
  if (!saved()) return;
  watch.disconnect();
  requestAnimationFrame(() => done({ took: performance.now() - started,
                                     notice: document.querySelector('.certificate-notice').textContent }));
});
watch.observe(document.body, { childList: true, subtree: true, characterData: true });
const started = performance.now();
button.click();
"""


class Window:
    def __init__(self, program, env):
        self.process, self.driver = start_session(program, env)
        wait_for(lambda: self.run("return document.readyState") == "complete")
        self.driver.call("POST", "/window/rect", {"width": 1440, "height": 900})
        self.driver.call("POST", "/timeouts", {"script": 280_000})

    def close(self):
        end_session(self.process, self.driver)

    def run(self, script, *args):
        return self.driver.run(script, *args)

    def run_async(self, script, *args):
        return self.driver.run_async(script, *args)

    def url(self):
        return self.driver.call("GET", "/url")

    def open_page(self, path):
        self.driver.call("POST", "/url", {"url": "app://localhost" + path})

    def type_into(self, css, text):
        self.driver.type_into(css, text)

    def click(self, css):
        self.driver.click(css)


def standin_code(backend, email):
    with urllib.request.urlopen(f"{backend}/__standin/codes?email={email}", timeout=10) as answer:
        return json.loads(answer.read())["code"]


def sign_in(window, backend):
    """Signs in through the page when the gate asks for it (the session is kept in the keyring across starts)."""
    window.open_page("/home")
    wait_for(lambda: window.url() in ("app://localhost/login", "app://localhost/home")
             and window.run("return document.querySelector('input[name=email], .home-hero') !== null"))
    if window.url() != "app://localhost/login":
        return
    window.type_into("input[name=email]", EMAIL)
    window.click("button[type=button]")
    wait_for(lambda: standin_code(backend, EMAIL) is not None)
    window.type_into("input[name=code]", standin_code(backend, EMAIL))
    window.click("button[type=submit]")
    wait_for(lambda: window.url() == "app://localhost/home")


def median(values):
    return statistics.median(values)


def home_paint(window, rounds):
    blank, home, shown = [], [], []
    for _ in range(rounds):
        window.open_page("/404")
        blank.append(window.run_async(FIRST_PAINT))
        window.open_page("/home")
        home.append(window.run_async(FIRST_PAINT))
        hero = window.run_async(SHOWN, ".home-hero h1")
        if hero is not None:
            shown.append(hero["at"])
    if None in blank or None in home:
        raise RunFailed("no first-contentful-paint entry: the web view does not report paint timing")
    b, h = median(blank), median(home)
    print(f"/home first contentful paint: {h:.1f} ms after navigation (slowest {max(home):.1f} ms); 404 copy "
          f"(baseline): {b:.1f} ms (slowest {max(blank):.1f} ms); no goal")
    if shown:
        print(f"/home hero shown: {median(shown):.1f} ms after navigation (slowest {max(shown):.1f} ms; {len(shown)} of "
              f"{rounds} rounds seen); no goal")
    print(f"difference: {h - b:+.1f} ms, ratio {h / b:.2f}x; {HOME_PAINT_GOAL}: {verdict(HOME_PAINT_GOAL, h - b <= 300)}")


class RunFailed(Exception):
    """A phase that could not measure what it times."""


NOT_MET = []
JUDGED = set()


def verdict(goal, met):
    JUDGED.add(goal)
    if not met:
        NOT_MET.append(goal)
    return "met" if met else "not met"


@contextlib.contextmanager
def phase(name, goals):
    """Runs one phase. Should it fail, each of its goals not judged yet gets its line, "not met" with the failure (the
    phase a line of its own when none is left), and the benchmark goes on with the next phase."""
    try:
        yield
    except Exception as failure:  # noqa: BLE001 - any failure of the run is its goals' verdict
        for goal in [goal for goal in goals if goal not in JUDGED] or [name]:
            print(f"{goal}: not met (the run failed: {str(failure) or type(failure).__name__})", flush=True)
            NOT_MET.append(goal)


HOME_PAINT_GOAL = "/home paint within the 404 copy plus 300 ms"
SAVE_GOAL = "Save Certificate within the listing plus 300 ms"


def pictures_goal(what, since):
    return f"pictures after their tiles, {what}, from {since}"


def cards_goal(what):
    return f"pictures after their cards on /home, {what}"


def first_tiles_goal(what, target_ms, how=None):
    return f"first tiles of {what} within {target_ms} ms" + ("" if how is None else f" ({how}, with a window manager)")


def tag_edit_goal(what):
    return f"tag edit with {what}, from the submit to the tag shown"


def spelled_tag_goal(what):
    return f"the same while another asset holds the tag {json.dumps(SPELLED_TAG)}, with {what}"


FULL_LOAD = "navigation (full document load)"
CLICK_ON_HOME = "the click on /home's Archive link"
# How users reach the page on a desktop, and as when the program starts on it: a verdict each.
WAYS = ("from the click on /home's Archive link", "full document load")


def photograph_goals(what, target_ms):
    bare, managed = f"{what}, no window manager", f"{what}, window manager"
    return ([pictures_goal(bare, since) for since in (FULL_LOAD, CLICK_ON_HOME)] + [SAVE_GOAL]
            + [pictures_goal(managed, since) for since in (FULL_LOAD, CLICK_ON_HOME)] + [cards_goal(managed)]
            + [first_tiles_goal(what, target_ms, how) for how in WAYS])


def by_full_load(window):
    window.open_page("/archive")
    return window.run_async(FIRST_SCREEN)


def by_click_on_home(window):
    """Opens "/home", waits for its summary, then clicks its link to the Archive page."""
    window.open_page("/home")
    wait_for(lambda: window.run("return document.querySelector('.home-hero h1')?.textContent"
                                ".endsWith('Quorvaneed') === true"), 120)
    # A user reads the page before the click; what the page still does after its summary settles meanwhile.
    time.sleep(1)
    return window.run_async(FIRST_SCREEN_AFTER_CLICK, ARCHIVE_LINK_ON_HOME)


def measure_first_screen(window, rounds, show):
    """Shows the Archive page's first screen `rounds` times with `show`, with one listing through the bridge after
    each, and answers the medians and the slowest rounds."""
    tiles, loaded, gaps, wholes, listings, counts, images = [], [], [], [], [], [], []
    size = 0
    for _ in range(rounds):
        shown = show(window)
        if shown is None:
            raise RunFailed("the tiles were in the DOM before the benchmark could watch for them")
        if shown["failed"]:
            raise RunFailed(f"{shown['failed']} of the first screen's thumbnails did not load")
        tiles.append(shown["tiles"]["at"])
        loaded.append(shown["loadedAt"])
        gaps.append(shown["loadedAt"] - shown["tiles"]["at"])
        wholes.append(shown["wholeAt"])
        counts.append(shown["tiles"]["count"])
        images.append(shown["images"])
        listing = window.run_async(LISTING)
        if "error" in listing:
            raise RunFailed(f"the listing failed: {listing['error']}")
        listings.append(listing["listed"])
        size = listing["bytes"]
    return {"tiles": median(tiles), "shown": median(loaded), "gap": median(gaps), "whole": median(wholes),
            "listed": median(listings), "slowest": {"tiles": max(tiles), "shown": max(loaded), "gap": max(gaps),
                                                    "whole": max(wholes), "listed": max(listings)},
            "count": max(counts), "images": max(images), "bytes": size}


PICTURES_AFTER_TILES_MS = 50


def print_first_screen(what, since, measured):
    shown, listed, slowest = measured["shown"], measured["listed"], measured["slowest"]
    print(f"/archive first screen, {what} ({measured['bytes'] / 1e6:.1f} MB answer): {measured['count']} tiles in "
          f"the DOM {measured['tiles']:.1f} ms after {since} (slowest {slowest['tiles']:.1f} ms), their "
          f"{measured['images']} thumbnails loaded and decoded at {shown:.1f} ms (slowest {slowest['shown']:.1f} ms); "
          f"the whole catalogue shown at {measured['whole']:.1f} ms (slowest {slowest['whole']:.1f} ms); no goal")
    print(f"one listing through the bridge (baseline): {listed:.1f} ms (slowest {slowest['listed']:.1f} ms); beyond "
          f"it: {shown - listed:+.1f} ms (ratio {shown / listed:.2f}x); no goal")
    if measured["images"] > 0:
        goal = pictures_goal(what, since)
        print(f"{goal}: {measured['gap']:.1f} ms (slowest {slowest['gap']:.1f} ms) (goal: the median within "
              f"{PICTURES_AFTER_TILES_MS} ms): {verdict(goal, measured['gap'] <= PICTURES_AFTER_TILES_MS)}")


def home_pictures(window, rounds, what):
    """The gap on "/home" from its cards in the DOM to the pictures on them decoded, after a full document load."""
    gaps = []
    for _ in range(rounds):
        window.open_page("/404")
        window.open_page("/home")
        shown = window.run_async(HOME_PICTURES)
        if shown is None or shown["images"] == 0 or shown["failed"]:
            raise RunFailed(f"/home showed no pictures to time: {shown}")
        gaps.append(shown["shown"] - shown["cards"])
    goal = cards_goal(what)
    print(f"{goal}: {median(gaps):.1f} ms (slowest {max(gaps):.1f} ms) (goal: the median within "
          f"{PICTURES_AFTER_TILES_MS} ms): {verdict(goal, median(gaps) <= PICTURES_AFTER_TILES_MS)}")


def first_screen(window, rounds, what, target_ms):
    """The Archive page's first screen after a full document load, with its goal's verdict."""
    measured = measure_first_screen(window, rounds, by_full_load)
    print_first_screen(what, "navigation", measured)
    if target_ms is not None:
        goal = first_tiles_goal(what, target_ms)
        print(f"{goal}: {measured['shown']:.1f} ms (slowest {measured['slowest']['shown']:.1f} ms): "
              f"{verdict(goal, measured['shown'] <= target_ms)}")


def photo_first_screens(window, rounds, what):
    """The first screen by a full load and by a click on "/home"; answers both measurements."""
    loaded = measure_first_screen(window, rounds, by_full_load)
    print_first_screen(what, FULL_LOAD, loaded)
    clicked = measure_first_screen(window, rounds, by_click_on_home)
    print_first_screen(what, CLICK_ON_HOME, clicked)
    return loaded, clicked


@contextlib.contextmanager
def window_manager(window):
    """Runs openbox for the block; it frames the window, which keeps the benchmark's size."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        window.driver.call("POST", "/window/rect", {"width": 1440, "height": 900})
        yield
    finally:
        manager.terminate()
        manager.wait(timeout=20)


def photographs(window, rounds, what, target_ms):
    """The first screen both ways and Save Certificate in the bare display, then the first screen with a window
    manager, whose click gives the goal's verdict: how users reach the page, on a desktop."""
    photo_first_screens(window, rounds, f"{what}, no window manager")
    print(f"== Save Certificate with {what}")
    certificate_save(window, rounds)
    print(f"== first screen of tiles with {what}, with a window manager")
    with window_manager(window):
        loaded, clicked = photo_first_screens(window, rounds, f"{what}, window manager")
        home_pictures(window, rounds, f"{what}, window manager")
    if clicked["images"] == 0:
        raise RunFailed("no thumbnail on the first screen (the listing answered no thumbnail addresses)")
    for how, measured in zip(WAYS, (clicked, loaded)):
        shown, listed, goal = measured["shown"], measured["listed"], first_tiles_goal(what, target_ms, how)
        print(f"{goal}: {shown:.1f} ms (slowest {measured['slowest']['shown']:.1f} ms), {shown / listed:.2f}x one "
              f"listing through the bridge ({listed:.1f} ms): {verdict(goal, shown <= target_ms)}")


def tag_edits(window, rounds, what):
    """Tags added in the inspector, in pairs: one while another asset holds plain tags, one while it holds a tag with
    a quotation mark, a reverse solidus and a brace, the side that goes first alternating."""
    window.open_page("/archive")
    wait_for(lambda: window.run("return document.querySelector('.archive-tile .archive-hit') !== null"), 120)
    window.run("document.querySelector('.archive-tile .archive-hit').click()")
    wait_for(lambda: window.run("return document.querySelector('#asset-tag-input') !== null"), 60)
    other = window.run_async(FIRST_TAGGED)
    if other is None:
        raise RunFailed("the tag file could not be read")
    edits = {"plain": [], "spelled": []}
    for pair in range(rounds):
        for side in (("plain", "spelled") if pair % 2 == 0 else ("spelled", "plain")):
            failed = window.run_async(SET_TAGS, other, ["holiday"] if side == "plain" else ["holiday", SPELLED_TAG])
            if failed is not None:
                raise RunFailed(f"the other asset's tags could not be set: {failed}")
            edited = window.run_async(TAG_EDIT, f"edit-{pair}-{side}")
            if "error" in edited:
                raise RunFailed(f"the tag edit failed: {edited['error']}")
            edits[side].append(edited["took"])
    plain, spelled = edits["plain"], edits["spelled"]
    ratio = median([s / p for p, s in zip(plain, spelled)])
    plain_goal, spelled_goal = tag_edit_goal(what), spelled_tag_goal(what)
    print(f"{plain_goal}: {median(plain):.1f} ms (slowest {max(plain):.1f} ms) (goal: the median within 100 ms): "
          f"{verdict(plain_goal, median(plain) <= 100)}")
    print(f"{spelled_goal}: {median(spelled):.1f} ms (slowest {max(spelled):.1f} ms), {ratio:.2f}x the plain one, the "
          f"median of {rounds} pairs' ratios (goal <= 1.3x): {verdict(spelled_goal, ratio <= 1.3)}")


def certificate_save(window, rounds):
    window.open_page("/certificate-studio")
    wait_for(lambda: window.run("return document.querySelector('.certificate-save')?.disabled === false"), 120)
    first = window.run_async(SAVE)
    saves, listings = [], []
    for _ in range(rounds):
        listing = window.run_async(LISTING)
        if "error" in listing:
            raise RunFailed(f"the listing failed: {listing['error']}")
        listings.append(listing["listed"])
        saves.append(window.run_async(SAVE)["took"])
    s, listed = median(saves), median(listings)
    print(f"Save Certificate, {PHOTOS} photographs: {s:.1f} ms from the press to the notice (slowest {max(saves):.1f} "
          f"ms; first save, loading pdf-lib: {first['took']:.1f} ms); no goal")
    print(f"one listing through the bridge (baseline): {listed:.1f} ms (slowest {max(listings):.1f} ms); no goal")
    print(f"difference: {s - listed:+.1f} ms, ratio {s / listed:.2f}x; {SAVE_GOAL}: {verdict(SAVE_GOAL, s - listed <= 300)}")


PHASES = ("home", "photographs", "small", "tags")


def catalogues(phases):
    """The catalogues the phases need, each as (what, the writer's arguments, first screen goal or None, whether its
    first screens are timed, whether its tag edits are, the goals judged on it)."""
    chosen = []
    if "photographs" in phases:
        what = f"{PHOTOS:,} photographs"
        chosen.append((what, [str(PHOTOS), "photographs"], 500, True, False, photograph_goals(what, 500)))
    if "small" in phases:
        chosen += [(f"{count:,} small records", [str(count)], None, True, False, []) for count in SMALL_RECORDS[:-1]]
    if "small" in phases or "tags" in phases:
        what = f"{SMALL_RECORDS[-1]:,} small records, each tagged"
        goals = ([first_tiles_goal(what, 2500)] if "small" in phases else []) + (
            [tag_edit_goal(what), spelled_tag_goal(what)] if "tags" in phases else [])
        chosen.append((what, [str(SMALL_RECORDS[-1]), "tagged"], 2500, "small" in phases, "tags" in phases, goals))
    return chosen


def main(program, standin_script, writer, rounds, phases):
    folder = tempfile.mkdtemp(prefix="zd-window-bench-")
    standin = subprocess.Popen(["node", standin_script, KEY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        backend = json.loads(standin.stdout.readline())["url"]
        env = dict(os.environ, ZD_TEST_BACKEND_URL=backend, ZD_TEST_BACKEND_KEY=KEY)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env[name] = os.path.join(folder, name.lower())
            os.makedirs(env[name])
        saves = os.path.join(folder, "saved")
        os.makedirs(saves)
        script = os.path.join(folder, "dialogs.json")
        with open(script, "w") as f:
            json.dump([[os.path.join(saves, f"certificate-{n}.pdf")] for n in range(rounds + 1)], f)
        env["ZD_TEST_DIALOGS"] = script

        with phase("signing in", [HOME_PAINT_GOAL] if "home" in phases else []):
            window = Window(program, env)
            try:
                # Once, before any catalogue is written: the keyring keeps the session for the later windows.
                sign_in(window, backend)
                if "home" in phases:
                    print("== /home paint")
                    home_paint(window, rounds)
            finally:
                window.close()

        for what, arguments, target_ms, first_screens, tags, goals in catalogues(phases):
            with phase(f"the window with {what}", goals):
                written = subprocess.run([writer] + arguments, env=env, check=True, stdout=subprocess.PIPE, text=True)
                print(written.stdout, end="")
                window = Window(program, env)
                try:
                    sign_in(window, backend)
                    if first_screens:
                        print(f"== first screen of tiles with {what}")
                        if arguments[1:] == ["photographs"]:
                            photographs(window, rounds, what, target_ms)
                        else:
                            first_screen(window, rounds, what, target_ms)
                    if tags:
                        print(f"== tag edits with {what}")
                        tag_edits(window, max(rounds, 11), what)
                finally:
                    window.close()
    finally:
        standin.stdin.close()
        standin.wait(timeout=20)
        shutil.rmtree(folder, ignore_errors=True)


def arguments():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("program")
    parser.add_argument("standin_script")
    parser.add_argument("writer")
    parser.add_argument("rounds", nargs="?", type=int, default=5)
    parser.add_argument("--only", nargs="+", choices=PHASES, default=list(PHASES))
    return parser.parse_args()


if __name__ == "__main__":
    given = arguments()
    if not in_desktop_session():
        session = os.path.join(HERE, "..", "..", "tests", "desktop-session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    main(*(os.path.abspath(path) for path in (given.program, given.standin_script, given.writer)), given.rounds,
         set(given.only))
    sys.exit(1 if NOT_MET else 0)
