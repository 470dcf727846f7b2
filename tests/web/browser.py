"""Headless Chromium driven over the DevTools protocol: one page, its JavaScript, real key
events and the canvas read back. Used by the browser tests of the page."""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request

import websocket

CHROMIUM_FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


def chromium_path():
    """The browser: POLARISKOP_CHROMIUM, else chromium or chromium-browser on PATH."""
    chosen = os.environ.get("POLARISKOP_CHROMIUM")
    if chosen:
        return chosen
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError("no chromium found (install chromium or set POLARISKOP_CHROMIUM)")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """A fresh browser profile; closing it removes the profile."""

    def __init__(self, width=1280, height=1024):
        self.profile = tempfile.mkdtemp(prefix="polariskop-chromium-")
        port = free_port()
        flags = CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}",
                                  f"--remote-debugging-port={port}",
                                  f"--window-size={width},{height}"]
        # The browser's sandbox needs a user namespace, which root does not get.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([chromium_path()] + flags + ["about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.endpoint = f"http://127.0.0.1:{port}"
        deadline = time.time() + 30
        while True:
            try:
                with urllib.request.urlopen(self.endpoint + "/json/list", timeout=2) as r:
                    pages = [t for t in json.load(r) if t["type"] == "page"]
                if pages:
                    break
            except OSError:
                pass
            if time.time() > deadline:
                self.close()
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.1)
        self.socket = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=120)
        self.next_id = 0
        self.console = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        # The page has the focus from the start, as a window the user has clicked into.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.socket.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if message.get("method") == "Runtime.consoleAPICalled":
                args = message["params"]["args"]
                self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                             for a in args))
            if message.get("method") == "Runtime.exceptionThrown":
                self.console.append(str(message["params"]["exceptionDetails"]))

    def evaluate(self, expression, wait=True):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=wait,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url, timeout=30):
        """Loads the page and waits for its first frame."""
        self.call("Page.navigate", url=url)
        self.wait_for("typeof window.polariskop === 'object'", timeout)
        self.evaluate("window.polariskop.ready.then(() => true)")
        self.evaluate("window.polariskop.canvas.focus(), true")
        # Keys that come with the focus are taken as held from another window.
        time.sleep(0.1)

    def wait_for(self, condition, timeout=60, poll=0.02):
        deadline = time.time() + timeout
        while True:
            try:
                if self.evaluate(condition, wait=False):
                    return
            except RuntimeError:
                pass
            if time.time() > deadline:
                raise TimeoutError(f"not within {timeout} s: {condition}")
            time.sleep(poll)

    def key(self, kind, code, key, modifiers=0, key_code=0, text=None):
        params = {"type": kind, "code": code, "key": key, "modifiers": modifiers,
                  "windowsVirtualKeyCode": key_code}
        if text is not None:
            params["text"] = text
            params["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", **params)

    def canvas_png(self):
        """The canvas's own 640 x 480 pixels as PNG bytes."""
        url = self.evaluate("window.polariskop.canvas.toDataURL('image/png')")
        return base64.b64decode(url.split(",", 1)[1])

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def read_file(self, path):
        """A file of the page's storage, as bytes."""
        encoded = self.evaluate(
            "(() => { const b = window.polariskop.readFile(%s); let s = '';"
            " for (let i = 0; i < b.length; i += 32768)"
            "   s += String.fromCharCode.apply(null, b.subarray(i, i + 32768));"
            " return btoa(s); })()" % json.dumps(path))
        return base64.b64decode(encoded)
