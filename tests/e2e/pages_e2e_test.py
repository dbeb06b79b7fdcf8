#!/usr/bin/env python3
"""The pages in the real window against the backend stand-in: the policy as the web view enforces it, sign-in,
and the session kept in the keyring across a restart. A failing test leaves a screenshot beside the test log.

Usage: pages_e2e_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside
tests/desktop-session.sh.
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "smoke"))
from webdriver import end_session, free_port, in_desktop_session, start_session, wait_for  # noqa: E402

PROGRAM = None
STANDIN = None
KEY = "publishable-e2e-key"
SESSION_ITEM = "zizarodudava-desktop-auth"

VIOLATIONS = """
window.__violations = [];
document.addEventListener('securitypolicyviolation',
    e => window.__violations.push([e.effectiveDirective, e.blockedURI]));
"""
INSERT_SCRIPT = """
const done = arguments[arguments.length - 1];
const script = document.createElement('script');
script.textContent = arguments[0];
document.head.append(script);
setTimeout(() => done(window.__zdRoute), 100);
"""
FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(r => done("answered " + r.status), () => done("failed"));
"""
FRAME = """
const done = arguments[arguments.length - 1];
const frame = document.createElement('iframe');
frame.src = arguments[0];
document.body.append(frame);
setTimeout(() => { frame.remove(); done(null); }, 500);
"""
COPY_BUTTON = """
const button = document.createElement('button');
button.id = 'zd-copy-probe';
button.textContent = 'Copy';
button.onclick = () => navigator.clipboard.writeText(arguments[0]).then(
    () => { window.__copied = 'written'; }, e => { window.__copied = 'refused: ' + e; });
document.body.append(button);
"""
SESSION = """
const done = arguments[arguments.length - 1];
window.__bridge.authStorage.get(arguments[0]).then(done, e => done("failed: " + e));
"""


PLAYER_PORT = 47631


class PlayerStandIn(BaseHTTPRequestHandler):
    """Answers on the player's address with a small page and records what was asked for."""

    asked = []

    def do_GET(self):
        type(self).asked.append(self.path)
        body = b"<!doctype html><p>played</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zd-e2e-")
        cls.standin = subprocess.Popen(["node", STANDIN, KEY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        cls.backend = json.loads(cls.standin.stdout.readline())["url"]
        cls.env = dict(os.environ, ZD_TEST_BACKEND_URL=cls.backend, ZD_TEST_BACKEND_KEY=KEY)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            cls.env[name] = os.path.join(cls.folder, name.lower())
            os.makedirs(cls.env[name])
        cls.start()

    @classmethod
    def start(cls):
        cls.driver_process, cls.driver = start_session(PROGRAM, cls.env)
        wait_for(lambda: cls.driver.run("return document.readyState") == "complete")

    @classmethod
    def tearDownClass(cls):
        try:
            end_session(cls.driver_process, cls.driver)
        finally:
            cls.standin.stdin.close()
            cls.standin.wait(timeout=20)
            shutil.rmtree(cls.folder, ignore_errors=True)

    def run(self, result=None):
        failed_before = len(result.failures) + len(result.errors) if result is not None else 0
        outcome = super().run(result)
        failed = result is not None and len(result.failures) + len(result.errors) > failed_before
        if failed and self.driver.session:
            try:
                shot = self.driver.call("GET", "/screenshot")
                path = os.path.join(os.getcwd(), f"{self.id().split('.')[-1]}.png")
                with open(path, "wb") as f:
                    f.write(base64.b64decode(shot))
                print(f"screenshot: {path}", file=sys.stderr)
            except AssertionError:
                pass
        return outcome

    def open_page(self, path):
        self.driver.call("POST", "/url", {"url": "app://localhost" + path})
        wait_for(lambda: self.driver.run("return document.readyState") == "complete")

    def element(self, css):
        found = self.driver.call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def type_into(self, css, text):
        self.driver.call("POST", f"/element/{self.element(css)}/value", {"text": text})

    def click(self, css):
        self.driver.call("POST", f"/element/{self.element(css)}/click", {})

    def standin_code(self, email):
        with urllib.request.urlopen(f"{self.backend}/__standin/codes?email={email}", timeout=10) as answer:
            return json.loads(answer.read())["code"]

    def standin_rows(self, table):
        with urllib.request.urlopen(f"{self.backend}/__standin/rows?table={table}", timeout=10) as answer:
            return json.loads(answer.read())

    def text_of(self, css):
        return self.driver.run("return document.querySelector(arguments[0])?.textContent ?? null", css)

    def press_keys(self, *keys):
        downs = [{"type": "keyDown", "value": key} for key in keys]
        ups = [{"type": "keyUp", "value": key} for key in reversed(keys)]
        self.driver.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": downs + ups}]})
        self.driver.call("DELETE", "/actions")

    def sign_in(self, email):
        """Signs in through the page from a gated page, answering on "/home"."""
        self.open_page("/archive")
        wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/login")
        self.type_into("input[name=email]", f"  {email.upper()} ")
        self.click("button[type=button]")
        wait_for(lambda: self.standin_code(email) is not None)
        code = self.standin_code(email)
        self.type_into("input[name=code]", " ".join(code))
        self.click("button[type=submit]")
        wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/home")

    def forget_session(self):
        self.driver.run_async("""
            const done = arguments[arguments.length - 1];
            window.__bridge.authStorage.remove(arguments[0]).then(() => done(null));""", SESSION_ITEM)

    def test_the_frame_with_the_real_keyring_palette_and_sign_out(self):
        email = "frame@example.com"
        self.sign_in(email)
        try:
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".archive-stage") is not None)
            wait_for(lambda: self.text_of(".frame-account-email") == email)
            # The registration made this computer's signing key in the keyring; a new frame reads it from there.
            wait_for(lambda: len(self.standin_rows("qvd_devices")) > 0)
            address = self.standin_rows("qvd_devices")[-1]["public_key"]
            self.open_page("/archive")
            wait_for(lambda: self.text_of(".frame-key-line") is not None)
            self.assertEqual(self.text_of(".frame-key-line"),
                             f"{address[:8]}…{address[-4:]} · Keyring, this computer only")

            # Control-K from the search field opens the palette; its filter and Enter jump to the proof studio.
            self.click("#archive-search")
            self.press_keys("\uE009", "k")
            wait_for(lambda: self.driver.run("return document.activeElement?.className") == "frame-palette-filter")
            self.type_into(".frame-palette-filter", "proof studio\uE007")
            wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/proof-studio")
            self.assertIsNone(self.text_of("[role=dialog][aria-label=Commands]"))

            self.click(".frame-sign-out")
            wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/login")
            self.assertIsNone(self.driver.run_async(SESSION, SESSION_ITEM))
        finally:
            self.forget_session()

    def test_an_archive_opened_from_the_tree_shows_its_tile_and_the_tiles_inspector(self):
        self.sign_in("tree@example.com")
        try:
            sample = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('list_local_archive').then(
                    c => done(c.assets.find(a => a.origin === 'welcome-sample')), e => done('failed: ' + e));""")
            shown = sample.get("title") or sample["filename"]
            self.open_page("/archive")
            click_named = """
                const row = [...document.querySelectorAll(arguments[0])]
                    .find(e => e.querySelector('.frame-tree-name')?.textContent === arguments[1]);
                if (row) row.click();
                return row !== undefined;"""
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-library", "Home"))
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-archive", "Welcome"))
            wait_for(lambda: "/archive?archive=" in self.driver.call("GET", "/url"))
            wait_for(lambda: self.driver.run("""
                const tile = [...document.querySelectorAll('.archive-tile-name')].find(e => e.textContent === arguments[0]);
                tile?.closest('.archive-tile')?.querySelector('.archive-hit')?.click();
                return tile !== undefined;""", shown))
            wait_for(lambda: self.text_of(".inspector-name") == shown)
        finally:
            self.forget_session()

    def test_the_policy_as_the_web_view_enforces_it(self):
        self.open_page("/login")
        self.driver.run(VIOLATIONS)
        # The page's own inline script ran; the same text runs again, one character changed does not.
        self.assertEqual(self.driver.run("return window.__zdRoute"), "/login")
        self.driver.run("window.__zdRoute = 'changed'")
        self.assertEqual(self.driver.run_async(INSERT_SCRIPT, 'window.__zdRoute = "/login";'), "/login")
        self.assertEqual(self.driver.run_async(INSERT_SCRIPT, 'window.__zdRoute = "/loginX";'), "/login")
        # Another page's inline script is not listed here.
        self.assertEqual(self.driver.run_async(INSERT_SCRIPT, 'window.__zdRoute = "/home";'), "/login")
        # Fetches reach the backend only; the player and any other origin are blocked.
        self.assertEqual(self.driver.run_async(FETCH, self.backend + "/auth/v1/settings"), "answered 401")
        foreign = f"http://127.0.0.1:{free_port()}/"
        self.assertEqual(self.driver.run_async(FETCH, foreign), "failed")
        self.assertEqual(self.driver.run_async(FETCH, "http://127.0.0.1:47631/p/" + "0" * 32), "failed")
        # The player may be framed (the policy allows it); another origin may not.
        self.driver.run_async(FRAME, "http://127.0.0.1:47631/p/" + "0" * 32)
        self.driver.run_async(FRAME, foreign)
        violations = self.driver.run("return window.__violations")
        directives = [directive for directive, _ in violations]
        self.assertEqual(directives.count("script-src-elem"), 2, violations)
        self.assertIn(["connect-src", foreign], violations)
        self.assertIn(["connect-src", "http://127.0.0.1:47631/p/" + "0" * 32], violations)
        self.assertIn(["frame-src", foreign.rstrip("/")], violations)
        self.assertEqual([uri for d, uri in violations if d == "frame-src" and "47631" in uri], [])

    def test_the_player_is_framed_but_never_shown_in_the_window(self):
        try:
            server = ThreadingHTTPServer(("127.0.0.1", PLAYER_PORT), PlayerStandIn)
        except OSError as error:
            self.skipTest(f"the player's port is taken here: {error}")
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.open_page("/login")
            framed = "/p/" + "1" * 32
            self.driver.run_async(FRAME, f"http://127.0.0.1:{PLAYER_PORT}{framed}")
            self.assertIn(framed, PlayerStandIn.asked)
            shown = "/p/" + "2" * 32
            self.driver.run("location.href = arguments[0]", f"http://127.0.0.1:{PLAYER_PORT}{shown}")
            wait_for(lambda: shown in PlayerStandIn.asked)
            time.sleep(0.5)
            self.assertEqual(self.driver.call("GET", "/url"), "app://localhost/login")
        finally:
            server.shutdown()
            server.server_close()

    def test_a_copy_from_the_page_reaches_the_x_clipboard(self):
        self.open_page("/login")
        digest = "ab" * 32
        self.driver.run(COPY_BUTTON, digest)
        self.click("#zd-copy-probe")
        wait_for(lambda: self.driver.run("return window.__copied") is not None)
        self.assertEqual(self.driver.run("return window.__copied"), "written")
        pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True, timeout=10)
        self.assertEqual(pasted.stdout, digest)

    def page_text(self):
        return self.driver.run("return document.body.textContent")

    def test_proof_studio_compares_the_welcome_sample_with_itself_and_with_the_altered_sample(self):
        self.sign_in("proof@example.com")
        try:
            self.open_page("/proof-studio")
            wait_for(lambda: self.driver.run(
                "return [...document.querySelectorAll('.proof-base-entry')].some(b => b.textContent.includes('Sample'))"))
            sample = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('list_local_archive').then(
                    c => done(c.assets.find(a => a.origin === 'welcome-sample').id), e => done('failed: ' + e));""")
            root = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('archive_location').then(done, e => done('failed: ' + e));""")
            samples = os.path.join(root, "samples")
            original = os.path.join(samples, "welcome-original.jpg")
            with open(original, "rb") as f:
                same = f.read()
            with open(os.path.join(samples, "welcome-altered.jpg"), "rb") as f:
                altered = f.read()
            first_diff = next(i for i, (a, b) in enumerate(zip(same, altered)) if a != b)

            query = urllib.parse.urlencode({"asset": sample, "suspect": original})
            self.open_page(f"/proof-studio?{query}")
            wait_for(lambda: "Cryptographic comparison" in self.page_text())
            self.assertIn("Verified match", self.page_text())
            self.assertIn("64 of 64 hex characters match.", self.page_text())

            self.driver.run("[...document.querySelectorAll('button')].find(b => b.textContent === arguments[0]).click()",
                            "Try the altered sample")
            wait_for(lambda: "The files differ" in self.page_text())
            self.assertIn(f"First differing byte at offset {first_diff}. ", self.page_text())
        finally:
            self.forget_session()

    def test_zz_sign_in_survives_a_restart_and_keeps_its_tokens_out_of_the_views_files(self):
        self.sign_in("alice@example.com")
        stored = json.loads(self.driver.run_async(SESSION, SESSION_ITEM))
        tokens = [stored["access_token"], stored["refresh_token"]]
        # Home marks the first run done in local storage once it shows; the session never goes there.
        wait_for(lambda: self.driver.run("return Object.keys(localStorage)") == ["quorvane_onboarded"])

        end_session(self.driver_process, self.driver)
        type(self).start()
        self.driver = type(self).driver
        self.open_page("/archive")
        wait_for(lambda: self.driver.run("return document.querySelector('.archive-stage') !== null"))
        self.assertEqual(self.driver.call("GET", "/url"), "app://localhost/archive")

        for root in (self.env["XDG_DATA_HOME"], self.env["XDG_CACHE_HOME"], self.env["XDG_CONFIG_HOME"]):
            for folder, _, files in os.walk(root):
                for name in files:
                    path = os.path.join(folder, name)
                    if "keyrings" in path:
                        continue
                    with open(path, "rb") as f:
                        content = f.read()
                    for token in tokens:
                        self.assertNotIn(token.encode(), content, path)

        # The session's items go with a sign-out; the page's own sign-out is the frame's, so remove them here.
        self.forget_session()
        self.assertIsNone(self.driver.run_async(SESSION, SESSION_ITEM))


    def test_zzz_welcome_then_home(self):
        self.open_page("/welcome")
        wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/login")
        email = "bob@example.com"
        self.type_into("input[name=email]", email)
        self.click("button[type=button]")
        wait_for(lambda: self.standin_code(email) is not None)
        self.type_into("input[name=code]", self.standin_code(email))
        self.click("button[type=submit]")
        wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/home")

        self.open_page("/welcome")
        readout = "return [...document.querySelectorAll('.home-readout div')].map(r => [r.children[0].textContent, r.children[1].textContent])"
        wait_for(lambda: len(self.driver.run(readout)) == 4)
        rows = self.driver.run(readout)
        self.assertEqual(rows[0], ["Archive", "Local Archive"])
        self.assertEqual(rows[1][0], "Location")
        self.assertTrue(rows[1][1].startswith(self.env["XDG_DATA_HOME"]), rows[1][1])
        self.assertEqual(rows[2:], [["Account", email], ["This computer", "Registered"]])
        self.assertEqual(self.driver.run("return document.querySelector('.home-frame-slot').textContent"), "ZizaroduDava")
        self.assertEqual(self.driver.run("return localStorage.getItem('quorvane_onboarded')"), "desktop")

        entries = self.driver.run("return history.length")
        self.click(".home-welcome .home-button-main")
        wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/home")
        self.assertEqual(self.driver.run("return history.length"), entries + 1)
        # The first listing holds the welcome sample.
        wait_for(lambda: self.driver.run("return document.querySelector('.home-hero h1').textContent") == "1 Quorvaneed")
        self.assertIn(" · Sample · ", self.driver.run("return document.querySelector('.home-film-line').textContent"))
        self.assertIsNone(self.driver.run("return document.querySelector('.home-failure')"))

if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if not in_desktop_session():
        session = os.path.join(HERE, "..", "desktop-session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    STANDIN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
