"""A small WebDriver client for the program's window, through WebKitWebDriver, shared by the window tests."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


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


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out")
        time.sleep(0.1)


def start_session(program, env, log=None):
    """Starts WebKitWebDriver and, through it, the program in automation mode; answers (driver process, client).
    The output of both (the page's console messages included) goes to the file object `log`, if given."""
    port = free_port()
    output = log if log is not None else subprocess.DEVNULL
    process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=output, stderr=output)
    driver = WebDriver(port)
    deadline = time.monotonic() + 20
    while True:
        try:
            driver.request("GET", "/status", timeout=2)
            break
        except (urllib.error.URLError, ConnectionError):
            if time.monotonic() > deadline:
                process.terminate()
                raise
            time.sleep(0.1)
    capabilities = {"browserName": "zizarodudava",
                    "webkitgtk:browserOptions": {"binary": program, "args": ["--automation"]}}
    session = driver.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout=90)
    driver.session = session["sessionId"]
    return process, driver


def end_session(process, driver):
    try:
        if driver.session:
            driver.request("DELETE", f"/session/{driver.session}")
            driver.session = None
    finally:
        process.terminate()
        process.wait(timeout=20)
