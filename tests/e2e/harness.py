"""The window suite's harness: each test class starts the backend stand-in, WebKitWebDriver and the test build
of the program with fresh XDG folders (the real keyring comes from tests/desktop-session.sh), and drives the
pages through WebDriver.

Artifacts go to e2e-artifacts/ in the test's working folder (the build tree): a failing test leaves
<test>.png and <test>.console.txt (the page's console and the program's output while it ran); `review_shot`
keeps one screenshot per page in e2e-artifacts/review/.
"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "smoke"))
from webdriver import (REFUSALS_SHOWN, end_group, end_session, in_desktop_session, own_group,  # noqa: E402,F401
                       start_session, wait_for)

PROGRAM = None
STANDIN = None
KEY = "publishable-e2e-key"
SESSION_ITEM = "zizarodudava-desktop-auth"
ORIGIN = "app://localhost"
ARTIFACTS = os.path.join(os.getcwd(), "e2e-artifacts")

SESSION = """
const done = arguments[arguments.length - 1];
window.__bridge.authStorage.get(arguments[0]).then(done, e => done("failed: " + e));
"""
FORGET_SESSION = """
const done = arguments[arguments.length - 1];
window.__bridge.authStorage.remove(arguments[0]).then(() => done(null));
"""
INVOKE = """
const done = arguments[arguments.length - 1];
window.__bridge.invoke(arguments[0], arguments[1]).then(
    value => done({value: value === undefined ? null : value}), error => done({error: String(error)}));
"""

# Answers once the page has drawn two more frames.
TWO_FRAMES = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
"""

# Keeps, in order of first appearance, every text the elements matching arguments[0] show from now on, so that a step
# the page showed only for a moment is still seen after it went (see WindowTest.shown).
RECORD_TEXTS = """
window.__shown = [];
const record = () => {
  for (const element of document.querySelectorAll(arguments[0])) {
    const text = element.textContent.trim();
    if (text !== '' && !window.__shown.includes(text)) window.__shown.push(text);
  }
};
window.__recorder?.disconnect();
window.__recorder = new MutationObserver(record);
window.__recorder.observe(document.body, {subtree: true, childList: true, characterData: true});
record();"""

BUNDLE_ID = "com.quorvane.file"
SIGNING_KEY_ACCOUNTS = ("proof-signing-key-v2", "proof-signing-key-v2-next")


def secret_service(path, method, *args):
    """The answer of the session keyring's Secret Service to `method` on the object at `path`, as gdbus prints it."""
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", path,
                           "--method", f"org.freedesktop.Secret.{method}", *args],
                          check=True, capture_output=True, text=True).stdout


class CommandRefused(AssertionError):
    pass


def end_standin(standin):
    """Lets the stand-in end as its input closes, then ends whatever of its process group is left."""
    try:
        standin.stdin.close()
        standin.wait(timeout=20)
    finally:
        end_group(standin)


class WindowTest(unittest.TestCase):
    """One program, stand-in and set of XDG folders per test class. A class with `with_backend = False` runs the
    program as a build without backend settings does."""

    with_backend = True

    @classmethod
    def setUpClass(cls):
        os.makedirs(os.path.join(ARTIFACTS, "review"), exist_ok=True)
        cls.folder = tempfile.mkdtemp(prefix="zd-e2e-")
        cls.driver_process = None
        cls.log = None
        # A set-up that fails gets no tearDownClass: it ends what it started itself.
        try:
            cls.set_up()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def set_up(cls):
        cls.standin = own_group(subprocess.Popen(["node", STANDIN, KEY], stdin=subprocess.PIPE,
                                                 stdout=subprocess.PIPE, text=True, start_new_session=True))
        cls.backend = json.loads(cls.standin.stdout.readline())["url"]
        cls.env = dict(os.environ, ZD_TEST_DIALOG_LOG=os.path.join(cls.folder, "dialogs.log"), **REFUSALS_SHOWN)
        if cls.with_backend:
            cls.env.update(ZD_TEST_BACKEND_URL=cls.backend, ZD_TEST_BACKEND_KEY=KEY)
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            cls.env[name] = os.path.join(cls.folder, name.lower())
            os.makedirs(cls.env[name])
        # Appending, so that reading it back never moves where the program writes.
        output = os.path.join(ARTIFACTS, f"{cls.__name__}.output.txt")
        open(output, "w").close()
        cls.log = open(output, "a+b")
        cls.start()
        # The keyring is the desktop session's, shared by every class: each starts signed out.
        cls.driver.run_async(FORGET_SESSION, SESSION_ITEM)

    @classmethod
    def start(cls, dialogs=None):
        """Starts the program; `dialogs` is the script of answers its dialogs take in order (see
        src/platform/scripted_dialogs.h: a list of paths, None for cancelled, True/False, "closed")."""
        if dialogs is None:
            cls.env.pop("ZD_TEST_DIALOGS", None)
        else:
            script = os.path.join(cls.folder, "dialogs.json")
            with open(script, "w") as f:
                json.dump(dialogs, f)
            cls.env["ZD_TEST_DIALOGS"] = script
        cls.driver_process, cls.driver = start_session(PROGRAM, cls.env, cls.log)
        wait_for(lambda: cls.driver.run("return document.readyState") == "complete")

    @classmethod
    def stop(cls):
        process, cls.driver_process = cls.driver_process, None
        if process is not None:
            end_session(process, cls.driver)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.stop()
        finally:
            standin = getattr(cls, "standin", None)
            if standin is not None:
                end_standin(standin)
            if cls.log is not None:
                cls.log.close()
            shutil.rmtree(cls.folder, ignore_errors=True)

    def restart(self, dialogs=None):
        """A new program on the same folders and keyring, with a new dialog script."""
        type(self).stop()
        type(self).start(dialogs)
        self.driver = type(self).driver

    # Failure artifacts and timing.

    def run(self, result=None):
        failed_before = len(result.failures) + len(result.errors) if result is not None else 0
        output_from = self.log.seek(0, os.SEEK_END)
        started = time.monotonic()
        outcome = super().run(result)
        print(f"time: {self.id()} {time.monotonic() - started:.1f} s", file=sys.stderr)
        failed = result is not None and len(result.failures) + len(result.errors) > failed_before
        if failed:
            self.keep_failure_artifacts(output_from)
        return outcome

    def keep_failure_artifacts(self, output_from):
        name = self.id().split(".")[-1]
        self.log.flush()
        self.log.seek(output_from)
        console = os.path.join(ARTIFACTS, f"{name}.console.txt")
        output = self.log.read()
        with open(console, "wb") as f:
            f.write(output)
        print(f"console and program output: {console}", file=sys.stderr)
        # The program's own lines (a page process that ended, say) go where a CI log shows them.
        for line in output.decode(errors="replace").splitlines():
            if line.startswith("ZizaroduDava"):
                print(f"program: {line}", file=sys.stderr)
        shot = os.path.join(ARTIFACTS, f"{name}.png")
        if self.save_screenshot(shot):
            print(f"screenshot: {shot}", file=sys.stderr)

    def save_screenshot(self, path):
        if not self.driver.session:
            return False
        try:
            shot = self.driver.call("GET", "/screenshot")
        except AssertionError:
            return False
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot))
        return True

    def review_shot(self, page):
        """Keeps a screenshot of the page as it stands for review, once the page has drawn it."""
        self.driver.run_async(TWO_FRAMES)
        self.save_screenshot(os.path.join(ARTIFACTS, "review", f"{page}.png"))

    # Pages.

    def open_page(self, path):
        self.driver.call("POST", "/url", {"url": ORIGIN + path})
        wait_for(lambda: self.driver.run("return document.readyState") == "complete")

    def url(self):
        return self.driver.call("GET", "/url")

    def wait_for_page(self, path):
        wait_for(lambda: self.url() == ORIGIN + path)

    def element(self, css):
        return self.driver.element(css)

    def type_into(self, css, text):
        self.driver.type_into(css, text)

    def click(self, css):
        self.driver.click(css)

    def click_button(self, text, within="body"):
        """Clicks the first enabled button inside `within` whose text is `text`; answers whether one was there."""
        return self.driver.run("""
            const button = [...document.querySelector(arguments[0])?.querySelectorAll('button') ?? []]
                .find(b => b.textContent.trim() === arguments[1] && !b.disabled);
            button?.click();
            return button !== undefined;""", within, text)

    def text_of(self, css):
        return self.driver.run("return document.querySelector(arguments[0])?.textContent ?? null", css)

    def texts_of(self, css):
        return self.driver.run("return [...document.querySelectorAll(arguments[0])].map(e => e.textContent)", css)

    def page_text(self):
        return self.driver.run("return document.body.textContent")

    def shown(self):
        """What the elements RECORD_TEXTS was last given showed since, oldest first."""
        return self.driver.run("return window.__shown")

    def centre(self, css):
        """The centre of the first element matching `css`, in the window's pixels."""
        return self.driver.run("const r = document.querySelector(arguments[0]).getBoundingClientRect(); "
                               "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];", css)

    def press_at(self, x, y):
        """A press and release of the mouse's first button at (x, y), as a user's click."""
        press = [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
                 {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.driver.call("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": press}]})
        self.driver.call("DELETE", "/actions")

    def press_keys(self, *keys):
        downs = [{"type": "keyDown", "value": key} for key in keys]
        ups = [{"type": "keyUp", "value": key} for key in reversed(keys)]
        self.driver.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": downs + ups}]})
        self.driver.call("DELETE", "/actions")

    # The core and the stand-in, for setting up and checking.

    def invoke(self, command, args=None):
        """The core's answer to a command, through the page's bridge; raises CommandRefused with its text."""
        answer = self.driver.run_async(INVOKE, command, args or {})
        if "error" in answer:
            raise CommandRefused(f"{command}: {answer['error']}")
        return answer["value"]

    def program_output(self):
        """What the program and the page wrote so far, as text."""
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode(errors="replace")

    def dialog_requests(self):
        """The dialogs the program asked for so far, oldest first (see ZD_TEST_DIALOG_LOG)."""
        try:
            with open(self.env["ZD_TEST_DIALOG_LOG"]) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def standin_code(self, email):
        with urllib.request.urlopen(f"{self.backend}/__standin/codes?email={email}", timeout=10) as answer:
            return json.loads(answer.read())["code"]

    def standin_rows(self, table):
        with urllib.request.urlopen(f"{self.backend}/__standin/rows?table={table}", timeout=10) as answer:
            return json.loads(answer.read())

    # The session.

    def sign_in(self, email):
        """Signs in through the page from a gated page, answering on "/home"."""
        self.open_page("/archive")
        self.wait_for_page("/login")
        # The address changes before the page under it has rendered.
        wait_for(lambda: self.text_of("input[name=email]") is not None)
        self.type_into("input[name=email]", f"  {email.upper()} ")
        self.click("button[type=button]")
        wait_for(lambda: self.standin_code(email) is not None)
        code = self.standin_code(email)
        self.type_into("input[name=code]", " ".join(code))
        self.click("button[type=submit]")
        self.wait_for_page("/home")

    def session(self):
        return self.driver.run_async(SESSION, SESSION_ITEM)

    def forget_session(self):
        self.driver.run_async(FORGET_SESSION, SESSION_ITEM)

    def forget_signing_key(self):
        """Deletes this computer's signing key from the session's keyring, as on a computer that never signed; a
        program started after reads none (src/keys/signing_key_items.h names the items)."""
        for account in SIGNING_KEY_ACCOUNTS:
            found = secret_service("/org/freedesktop/secrets", "Service.SearchItems",
                                   f"{{'service': '{BUNDLE_ID}', 'account': '{account}'}}")
            for item in re.findall(r"'(/[^']+)'", found):
                secret_service(item, "Item.Delete")


def main(doc):
    """Runs the module's tests: PROGRAM STANDIN_SCRIPT [unittest arguments], inside a desktop session."""
    global PROGRAM, STANDIN
    if len(sys.argv) < 3:
        sys.exit(doc)
    if not in_desktop_session():
        session = os.path.join(HERE, "..", "desktop-session.sh")
        script = os.path.abspath(sys.modules["__main__"].__file__)
        os.execv(session, [session, sys.executable, script] + sys.argv[1:])
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    STANDIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__")
