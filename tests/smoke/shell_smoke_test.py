#!/usr/bin/env python3
"""Starts the real program in a desktop session and drives its window with WebKitWebDriver.

Usage: shell_smoke_test.py PROGRAM. Outside a desktop session (no display or no session bus) it runs itself
inside tests/desktop-session.sh.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from webdriver import REFUSALS_SHOWN, end_session, free_port, in_desktop_session, start_session, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None
TOKENLESS_CALL = """
const done = arguments[arguments.length - 1];
window.webkit.messageHandlers.bridge.postMessage(arguments[0])
  .then(value => done({value}), error => done({error: error.message}));
"""
LOAD_IMAGE = """
const done = arguments[arguments.length - 1];
const image = new Image();
image.onload = () => done("shown");
image.onerror = () => done("refused");
image.src = "asset://localhost" + arguments[0].split("/").map(encodeURIComponent).join("/");
"""
FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(() => done("read"), () => done("blocked"));
"""
# A 1 x 1 PNG.
PIXEL = bytes.fromhex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
                      "0000000d49444154789c63f8cfc0f01f00050001ff89993d1d0000000049454e44ae426082")
INVOKE = """
const done = arguments[arguments.length - 1];
window.__bridge.invoke(arguments[0], arguments[1])
  .then(value => done({value}), error => done({error: String(error)}));
"""


class ShellSmokeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zd-smoke-")
        cls.env = dict(os.environ)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            cls.env[name] = os.path.join(cls.folder, name.lower())
            os.makedirs(cls.env[name])
        cls.dialog_log = os.path.join(cls.folder, "dialogs.log")
        script = os.path.join(cls.folder, "dialogs.json")
        with open(script, "w") as f:
            json.dump([True, False], f)
        cls.env["ZD_TEST_DIALOGS"] = script
        cls.env["ZD_TEST_DIALOG_LOG"] = cls.dialog_log
        cls.env.update(REFUSALS_SHOWN)
        cls.output = open(os.path.join(cls.folder, "output.txt"), "a+b")

        cls.driver_process, cls.driver = start_session(PROGRAM, cls.env, cls.output)
        try:
            cls.wait_for(lambda: cls.driver.run("return document.readyState") == "complete")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            end_session(cls.driver_process, cls.driver)
        finally:
            cls.output.close()
            shutil.rmtree(cls.folder, ignore_errors=True)

    def refusals_of(self, uri):
        """How many times the program refused to go to `uri` so far, as it tells it."""
        self.output.flush()
        with open(self.output.name, "rb") as f:
            return f.read().decode(errors="replace").count(f"Refused a navigation to {uri}")

    @staticmethod
    def wait_for(condition):
        wait_for(condition)

    def open_page(self, path):
        self.driver.call("POST", "/url", {"url": "app://localhost" + path})
        self.wait_for(lambda: self.driver.run("return document.readyState") == "complete")

    def test_window_shows_the_embedded_pages(self):
        # The start page is the root page, which leads to "/home"; without backend settings the gate admits it.
        self.wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost/home")
        self.assertEqual(self.driver.call("GET", "/title"), "Home · ZizaroduDava")
        label = self.driver.run("return document.querySelector('.build-label').textContent")
        self.assertRegex(label, r"^v0\.1\.5 · \w+ · \d{4}-\d\d-\d\d \d\d:\d\d ET$")
        marker = os.path.join(self.env["XDG_DATA_HOME"], "com.quorvane.file", "webkit", ".zizarodudava-ui-version")
        with open(marker, "rb") as f:
            self.assertEqual(f.read(), b"0.1.5")

    def test_the_apps_folders_are_private(self):
        data = os.path.join(self.env["XDG_DATA_HOME"], "com.quorvane.file")
        for folder in (data, os.path.join(data, "webkit"),
                       os.path.join(self.env["XDG_CACHE_HOME"], "com.quorvane.file")):
            self.assertEqual(os.stat(folder).st_mode & 0o7777, 0o700, folder)

    def test_each_path_finds_its_page(self):
        cases = [("/login", "/login", "Sign in · ZizaroduDava"),
                 ("/archive/", "/archive/", "Archive · ZizaroduDava"),
                 ("/nowhere/at/all", "/home", "Home · ZizaroduDava"),
                 ("/404.html", "/404.html", "404: This page could not be found.")]
        for path, url, title in cases:
            self.open_page(path)
            self.wait_for(lambda: self.driver.call("GET", "/url") == "app://localhost" + url)
            self.wait_for(lambda: self.driver.call("GET", "/title") == title)
        self.assertEqual(self.driver.run("return document.querySelector('h1').textContent"), "404")
        self.open_page("/login")
        self.wait_for(lambda: self.driver.run("return document.querySelector('form') !== null"))
        self.assertEqual(self.driver.run("return document.querySelector('.sign-in-edition').textContent"),
                         "ZizaroduDava · Desktop")

    def test_the_policy_blocks_an_inline_script_it_does_not_list(self):
        self.open_page("/home")
        blocked = """
            const done = arguments[arguments.length - 1];
            window.ran = false;
            document.addEventListener('securitypolicyviolation',
                e => done({ran: window.ran, directive: e.effectiveDirective}), {once: true});
            const script = document.createElement('script');
            script.textContent = 'window.ran = true;';
            document.head.append(script);"""
        self.assertEqual(self.driver.run_async(blocked), {"ran": False, "directive": "script-src-elem"})

    def test_local_files_show_only_under_the_roots(self):
        self.open_page("/home")
        home = tempfile.mkdtemp(prefix="zd-smoke-", dir=os.path.expanduser("~"))
        outside = tempfile.mkdtemp(prefix="zd-smoke-outside-", dir="/var/tmp")
        try:
            for folder in (home, outside):
                with open(os.path.join(folder, "pixel ü.png"), "wb") as f:
                    f.write(PIXEL)
            os.symlink(os.path.join(outside, "pixel ü.png"), os.path.join(home, "link out.png"))
            os.mkfifo(os.path.join(home, "fifo.png"))
            cases = [(os.path.join(home, "pixel ü.png"), "shown"),
                     (os.path.join(outside, "pixel ü.png"), "refused"),
                     (os.path.join(home, "link out.png"), "refused"),
                     (os.path.join(home, "..", os.path.basename(outside), "pixel ü.png"), "refused"),
                     (os.path.join(home, "fifo.png"), "refused")]
            for path, expected in cases:
                self.assertEqual(self.driver.run_async(LOAD_IMAGE, path), expected, path)
            # Shown, never read by a script.
            self.assertEqual(self.driver.run_async(FETCH, "asset://localhost" + os.path.join(home, "pixel%20%C3%BC.png")),
                             "blocked")
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(outside, ignore_errors=True)

    def test_a_command_answers_through_the_bridge(self):
        answer = self.driver.run_async(INVOKE, "desktop_device", {})
        self.assertIn("value", answer, answer)
        device = answer["value"]
        self.assertEqual(device["appVersion"], "0.1.5")
        self.assertEqual(self.driver.run_async(INVOKE, "no_such_command", {}),
                         {"error": "Command no_such_command not found"})
        self.assertEqual(self.driver.run_async(INVOKE, "Desktop_device", {}),
                         {"error": "Command Desktop_device not found"})

    def test_calls_without_the_runs_key_are_refused(self):
        request = {"request": {"cmd": "desktop_device", "args": {}}}
        for message in (json.dumps(request), json.dumps({"token": "0" * 64, **request})):
            self.assertEqual(self.driver.run_async(TOKENLESS_CALL, message), {"error": "forbidden"}, message)
        self.assertEqual(self.driver.run_async(TOKENLESS_CALL, "not json"), {"error": "The request is not valid."})

    def test_a_request_the_json_reader_refuses_is_answered_plainly(self):
        # Half of a surrogate pair, as a cut inside an emoji leaves it.
        lone = self.driver.run("return window.__bridge.invoke('update_archive_tags', "
                               "{assetId: 'x', tags: ['a' + '\\u{1F600}'.slice(0, 1)], merge: true})"
                               ".then(() => 'answered', String);")
        self.assertEqual(lone, "The request is not valid.")

    def test_a_frame_of_another_origin_cannot_call(self):
        self.driver.run("""
            const frame = document.createElement('iframe');
            frame.id = 'foreign';
            frame.setAttribute('sandbox', 'allow-scripts');
            frame.srcdoc = '<p>framed</p>';
            document.body.append(frame);""")
        self.wait_for(lambda: self.driver.run(
            "return document.getElementById('foreign').contentDocument === null"))
        self.driver.call("POST", "/frame", {"id": 0})
        try:
            self.assertEqual(self.driver.run("return typeof window.__bridge"), "undefined")
            self.assertEqual(self.driver.run(
                "try { return typeof parent.__bridge; } catch (e) { return e.name; }"), "SecurityError")
            message = json.dumps({"token": "", "request": {"cmd": "desktop_device", "args": {}}})
            self.assertEqual(self.driver.run_async(TOKENLESS_CALL, message), {"error": "forbidden"})
        finally:
            self.driver.call("POST", "/frame", {"id": None})
            self.driver.run("document.getElementById('foreign').remove()")

    def test_the_view_never_leaves_the_apps_pages(self):
        outside = f"http://127.0.0.1:{free_port()}/"
        outside_start = self.driver.call("GET", "/url")
        refused = self.refusals_of(outside)
        self.driver.run("""
            window.__framesRefused = [];
            document.addEventListener('securitypolicyviolation', e => window.__framesRefused.push(e.blockedURI));
            const frame = document.createElement('iframe');
            frame.id = 'outside';
            frame.src = arguments[0];
            document.body.append(frame);""", outside)
        # Refused by the page's own policy, or else by the window's.
        self.wait_for(lambda: outside.rstrip("/") in self.driver.run("return window.__framesRefused")
                      or self.refusals_of(outside) > refused)
        # The refused frame never leaves its first empty document, which stays readable from here.
        self.assertEqual(self.driver.run("return document.getElementById('outside').contentWindow.location.href"),
                         "about:blank")
        refused = self.refusals_of(outside)
        self.driver.run("document.getElementById('outside').remove(); location.href = arguments[0];", outside)
        self.wait_for(lambda: self.refusals_of(outside) > refused)
        self.assertEqual(self.driver.call("GET", "/url"), outside_start)

    def test_alert_and_confirm_become_native_dialogs(self):
        confirm = """
            const done = arguments[arguments.length - 1];
            const returned = alert('Saved.');
            confirm('Replace it?').then(first => confirm('Again?').then(second => done([returned, first, second])));"""
        self.assertEqual(self.driver.run_async(confirm), [None, True, False])
        with open(self.dialog_log) as f:
            requests = [json.loads(line) for line in f]
        self.assertEqual([(r["kind"], r["text"]) for r in requests],
                         [("message", "Saved."), ("confirm", "Replace it?"), ("confirm", "Again?")])
        self.assertEqual((requests[1]["confirmLabel"], requests[1]["cancelLabel"]), ("OK", "Cancel"))

    def test_a_launch_that_cannot_reach_the_first_refuses_to_start(self):
        # Without the session bus there is no hand-over, and the lock in the data folder keeps it out.
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
        other = subprocess.run([PROGRAM], env=env, timeout=30, capture_output=True)
        self.assertEqual(other.returncode, 101, other.stderr.decode())
        self.assertIn("ZizaroduDava failed to start: it is already running in another session",
                      other.stderr.decode())

    def test_a_second_program_on_the_same_archive_folder_leaves_it_untouched(self):
        # Another data folder naming this program's Archive folder, as a second account on a shared folder would.
        root = os.path.join(self.env["XDG_DATA_HOME"], "com.quorvane.file", "archive")
        save_under_way = os.path.join(root, ".index.json.01234567-89ab-4cde-8f01-23456789abcd.tmp")
        with open(save_under_way, "w") as f:
            f.write("a catalogue save of the running program")
        other_data = os.path.join(self.folder, "other_data_home")
        os.makedirs(os.path.join(other_data, "com.quorvane.file"))
        with open(os.path.join(other_data, "com.quorvane.file", "archive-location.txt"), "w") as f:
            f.write(root)
        env = dict(self.env, XDG_DATA_HOME=other_data, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
        other = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            _, stderr = other.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            other.kill()
            other.communicate()
            self.fail("a second program started on the Archive folder in use")
        try:
            self.assertEqual(other.returncode, 101, stderr.decode())
            self.assertIn("ZizaroduDava failed to start: The Archive folder %s is in use by another ZizaroduDava "
                          "that is running, so it was left untouched." % root, stderr.decode())
            self.assertTrue(os.path.exists(save_under_way), "the second program's start-up repairs ran")
        finally:
            if os.path.exists(save_under_way):
                os.remove(save_under_way)

    def test_without_a_display_it_says_how_to_start(self):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        alone = subprocess.run([PROGRAM], env=env, timeout=30, capture_output=True)
        self.assertEqual(alone.returncode, 1, alone.stderr.decode())
        self.assertEqual(alone.stderr.decode(),
                         "ZizaroduDava needs a desktop session to open its window: start it from your desktop's "
                         "application menu or from a terminal inside the desktop. On a machine without a desktop, "
                         "start it on a virtual display with: xvfb-run -a dbus-run-session scripts/start.sh\n")

    def test_zz_a_second_launch_brings_the_window_back_and_exits_0(self):
        self.driver.call("POST", "/window/minimize", {})
        self.wait_for(lambda: self.driver.run("return document.visibilityState") == "hidden")
        second = subprocess.run([PROGRAM, "--ignored", "argument"], env=self.env, timeout=90, capture_output=True)
        self.assertEqual(second.returncode, 0, second.stderr.decode())
        self.wait_for(lambda: self.driver.run("return document.visibilityState") == "visible")
        self.assertTrue(self.driver.call("GET", "/url").startswith("app://localhost/"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if not in_desktop_session():
        session = os.path.join(HERE, "..", "desktop-session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
