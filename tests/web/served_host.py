"""Starts `qvhost --serve` on a copy of a drawing and talks to it as the page does:
the token from the printed address, then the cookie; used by the web tests."""
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request


class ServedHost:
    def __init__(self, qvhost, module, drawing, extra=()):
        qvhost, module, drawing = (os.path.abspath(p) for p in (qvhost, module, drawing))
        self.folder = tempfile.mkdtemp(prefix="qvhost-web-")
        self.drawing = os.path.join(self.folder, os.path.basename(drawing))
        shutil.copy(drawing, self.drawing)
        self.proc = subprocess.Popen(
            [qvhost, "--serve", "--load", module, *extra, self.drawing],
            cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.printed = ""
        deadline = time.time() + 30
        while time.time() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            self.printed += line
            m = re.search(r"(http://([0-9.]+):(\d+))/\?token=([0-9a-f]+)", line)
            if m:
                self.entry, self.base, self.host = m.group(0), m.group(1), f"{m.group(2)}:{m.group(3)}"
                self.port, self.token = int(m.group(3)), m.group(4)
                self.cookie = f"qvhost-{self.port}={self.token}"
                # Whatever else it prints is read, so that it never waits on the pipe.
                self.reader = threading.Thread(target=self._drain, daemon=True)
                self.reader.start()
                return
        self.close()
        raise RuntimeError("qvhost printed no address: " + self.printed)

    def _drain(self):
        for line in self.proc.stdout:
            self.printed += line

    def request(self, path, data=None, headers=None, cookie=True, method=None, timeout=10):
        """(status, body) of one request; refusals are answers, not exceptions."""
        h = {"Cookie": self.cookie} if cookie else {}
        if data is not None:
            h["Origin"] = self.base
            h["Content-Type"] = "text/plain; charset=utf-8"
        h.update(headers or {})
        req = urllib.request.Request(self.base + path, data=data, headers=h, method=method)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def state(self):
        import json
        status, body = self.request("/state")
        assert status == 200, (status, body)
        return json.loads(body)

    def wait_prompt(self, text, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.state()
            if s["prompt"] and text in s["prompt"]["prompt"]:
                return s
            time.sleep(0.05)
        raise AssertionError(f"no prompt {text!r}; last state {s}")

    def transcript(self):
        import json
        return json.loads(self.request("/state?from=0")[1])["transcript"]

    def wait_transcript(self, text, timeout=20):
        deadline = time.time() + timeout
        while text not in self.transcript():
            if time.time() > deadline:
                raise AssertionError(f"no {text!r} in the transcript")
            time.sleep(0.05)

    def type(self, line):
        status, body = self.request("/input", data=line.encode())
        assert status == 202, (status, body)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.request("/input", data=b"QUIT", timeout=2)
            except Exception:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
