#!/usr/bin/env python3
"""What the window enforces around the pages: the content policy, the player framed but never shown, the
clipboard.

Usage: window_rules_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import harness
from harness import WindowTest, wait_for
from webdriver import free_port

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
const frame = document.createElement('iframe');
frame.src = arguments[0];
document.body.append(frame);
"""

COPY_BUTTON = """
const button = document.createElement('button');
button.id = 'zd-copy-probe';
button.textContent = 'Copy';
button.onclick = () => navigator.clipboard.writeText(arguments[0]).then(
    () => { window.__copied = 'written'; }, e => { window.__copied = 'refused: ' + e; });
document.body.append(button);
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


class WindowRulesTest(WindowTest):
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
        self.driver.run(FRAME, "http://127.0.0.1:47631/p/" + "0" * 32)
        self.driver.run(FRAME, foreign)
        wait_for(lambda: ["frame-src", foreign.rstrip("/")] in self.driver.run("return window.__violations"))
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
            self.driver.run(FRAME, f"http://127.0.0.1:{PLAYER_PORT}{framed}")
            wait_for(lambda: framed in PlayerStandIn.asked)
            shown = f"http://127.0.0.1:{PLAYER_PORT}/p/" + "2" * 32
            self.driver.run("location.href = arguments[0]", shown)
            wait_for(lambda: f"Refused to show {shown}" in self.program_output())
            self.assertEqual(self.url(), harness.ORIGIN + "/login")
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


if __name__ == "__main__":
    harness.main(__doc__)
