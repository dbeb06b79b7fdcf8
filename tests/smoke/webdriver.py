"""A small WebDriver client for the program's window, through WebKitWebDriver, shared by the window tests."""

import atexit
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request


# Every process group a window test started and did not end yet: ended at exit, whichever way the test ends.
_groups = []

# The program's debug log of its refusals (src/shell/navigation_policy.h), shown in its output when asked for.
REFUSALS_SHOWN = {"G_MESSAGES_DEBUG": "zizarodudava"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path}: {error.code} {error.read().decode()}") from None

    def call(self, method, path, body=None):
        return self.request(method, f"/session/{self.session}{path}", body)

    def run(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def element(self, css):
        found = self.call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def type_into(self, css, text):
        self.call("POST", f"/element/{self.element(css)}/value", {"text": text})

    def click(self, css):
        self.call("POST", f"/element/{self.element(css)}/click", {})


def in_desktop_session():
    return bool(os.environ.get("DISPLAY")) and bool(os.environ.get("DBUS_SESSION_BUS_ADDRESS"))


def wait_for(condition, seconds=60):
    """Until `condition` holds. The bound is no measure of speed: it ends a wait for what would never come, far past
    what a busy two-core machine needs."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out")
        time.sleep(0.1)


def start_session(program, env, log=None):
    """Starts WebKitWebDriver and, through it, the program in automation mode; answers (driver process, client).
    The output of both (the page's console messages included) goes to the file object `log`, if given. The driver
    gets a process group of its own, which the program and the web view's processes join: end_session, or a start
    that fails, ends the whole group, so that nothing of a failed test keeps running (the player's port held, say)."""
    port = free_port()
    output = log if log is not None else subprocess.DEVNULL
    process = own_group(subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=output,
                                         stderr=output, start_new_session=True))
    driver = WebDriver(port)
    try:
        wait_for_status(driver)
        capabilities = {"browserName": "zizarodudava",
                        "webkitgtk:browserOptions": {"binary": program, "args": ["--automation"]}}
        session = driver.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout=180)
        driver.session = session["sessionId"]
    except BaseException:
        end_group(process)
        raise
    return process, driver


def wait_for_status(driver):
    """Until the driver answers; a bound on a driver that never would."""
    deadline = time.monotonic() + 60
    while True:
        try:
            driver.request("GET", "/status", timeout=2)
            return
        except (urllib.error.URLError, ConnectionError):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def own_group(process):
    """A process started in a group of its own (start_new_session), to be ended with it at exit at the latest."""
    _groups.append(process)
    return process


def end_group(process):
    """Ends the process group of `process` at once, and reaps `process`."""
    if process in _groups:
        _groups.remove(process)
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def end_session(process, driver):
    """Closes the program through the driver, ends the driver, then whatever of the group is left."""
    try:
        if driver.session:
            driver.request("DELETE", f"/session/{driver.session}")
            driver.session = None
        process.terminate()
        process.wait(timeout=20)
    finally:
        end_group(process)


@atexit.register
def _end_every_group():
    for process in list(_groups):
        end_group(process)
