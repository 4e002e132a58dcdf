"""Headless Chromium for the page's tests, with nothing beyond Python's standard library.

dump_dom() runs the browser once and returns the DOM after the page's script ran. Browser drives one
through the DevTools protocol over a pipe (--remote-debugging-pipe: the browser reads commands from
its fd 3 and writes answers and events to its fd 4, each message JSON ending in a NUL byte), so that
a test can set the window's width, evaluate code in the page and take screenshots.
"""

import base64
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 60

# Nothing leaves the machine and nothing runs beside the page.
QUIET = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--no-default-browser-check",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-extensions", "--hide-scrollbars"]


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    print("the command chromium is missing; the Debian package chromium brings it "
          "(bash scripts/setup.sh installs it)", file=sys.stderr)
    sys.exit(1)


def _command(profile, *extra):
    command = [chromium(), *QUIET, f"--user-data-dir={profile}", *extra]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # the sandbox refuses to start as root
    return command


def _environment(profile):
    """Chromium's own scratch files (its singleton socket among them, left behind by a killed
    browser) inside the profile, which is removed afterwards, not in the system's /tmp."""
    return dict(os.environ, TMPDIR=profile)


def _end(child):
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def dump_dom(url, *extra):
    """The DOM of url after a virtual time budget (the page's script has run by then)."""
    with tempfile.TemporaryDirectory(prefix="tcmwd-chromium-") as profile:
        command = _command(profile, "--virtual-time-budget=3000", *extra, "--dump-dom", url)
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                 env=_environment(profile))
        try:
            out, err = child.communicate(timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            _end(child)
            child.communicate()
            raise SystemExit(f"chromium did not end within {TIME_LIMIT} s: {url}")
        finally:
            _end(child)
        if child.returncode != 0:
            raise SystemExit(f"chromium failed ({child.returncode}): {err.decode(errors='replace')[-2000:]}")
        return out.decode("utf-8", errors="replace")


def _high(fd):
    """fd moved above the numbers the child's 3 and 4 take."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    """One headless Chromium with one page, driven through the DevTools protocol."""

    def __init__(self):
        self._profile = tempfile.TemporaryDirectory(prefix="tcmwd-chromium-")
        commands_read, commands_write = (_high(fd) for fd in os.pipe())
        answers_read, answers_write = (_high(fd) for fd in os.pipe())

        def give_pipes():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self._log = tempfile.TemporaryFile()
        self._child = subprocess.Popen(_command(self._profile.name, "--remote-debugging-pipe", "about:blank"),
                                       stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
                                       preexec_fn=give_pipes, close_fds=False, start_new_session=True,
                                       env=_environment(self._profile.name))
        os.close(commands_read)
        os.close(answers_write)
        self._out = commands_write
        self._in = answers_read
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self._deadline = time.monotonic() + TIME_LIMIT * 3
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self._session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")

    def close(self):
        try:
            self.call("Browser.close")
        except (SystemExit, OSError):
            pass
        _end(self._child)
        self._child.wait()
        os.close(self._out)
        os.close(self._in)
        self._profile.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _fail(self, why):
        self._log.seek(0)
        output = self._log.read().decode(errors="replace")[-2000:]
        _end(self._child)
        raise SystemExit(f"chromium: {why}\n{output}")

    def _message(self):
        while b"\0" not in self._buffer:
            left = self._deadline - time.monotonic()
            if left <= 0:
                self._fail("no answer within the time limit")
            ready, _, _ = select.select([self._in], [], [], left)
            if ready:
                chunk = os.read(self._in, 1 << 20)
                if not chunk:
                    self._fail("the browser closed its pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def _send(self, method, params, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._out, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    self._fail(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self._events.append(answer)

    def call(self, method, **params):
        """A command to the browser."""
        return self._send(method, params)

    def page(self, method, **params):
        """A command to the page."""
        return self._send(method, params, self._session)

    def wait_for(self, event):
        while True:
            for i, message in enumerate(self._events):
                if message.get("method") == event:
                    del self._events[i]
                    return message.get("params", {})
            self._events.append(self._message())

    def open(self, url, width, height=900):
        """url in a window width CSS pixels wide, once it has loaded."""
        self.resize(width, height)
        self._events.clear()
        self.page("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")

    def resize(self, width, height=900):
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (JSON values only)."""
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            self._fail(f"the expression threw: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path):
        """The whole page as a PNG."""
        data = self.page("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
