"""Drives qvhost through a pseudo-terminal as a person would, and reads the screen
the way they see it (a terminal emulator keeps the cells)."""
import json
import os
import re
import time

import pexpect
import pyte

KEYS = {
    "esc": "\x1b", "ctrl_c": "\x03", "ctrl_d": "\x04", "enter": "\r", "tab": "\t",
    "backspace": "\x7f", "left": "\x1b[D", "right": "\x1b[C", "up": "\x1b[A",
    "home": "\x1b[H", "end": "\x1b[F", "ctrl_left": "\x1b[1;5D", "f1": "\x1bOP", "f5": "\x1b[15~",
}


class ScreenSession:
    def __init__(self, qvhost, args, cwd, rows=24, cols=80, env=None, timeout=90):
        self.rows, self.cols, self.timeout = rows, cols, timeout
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        full_env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        full_env.update(env or {})
        self.child = pexpect.spawn(qvhost, args, cwd=cwd, env=full_env, dimensions=(rows, cols), timeout=timeout)
        self.raw = b""

    def send(self, *parts):
        self.child.send("".join(KEYS.get(p, p) for p in parts).encode("utf-8"))

    def _pump(self, wait):
        try:
            data = self.child.read_nonblocking(65536, timeout=wait)
        except (pexpect.TIMEOUT, pexpect.EOF):
            return
        self.raw += data
        self.stream.feed(data)

    def text(self):
        """The screen's lines without trailing blanks, and without the empty rows below."""
        return "\n".join(line.rstrip() for line in self.screen.display).rstrip("\n")

    def wait_for(self, pattern, what=None):
        """Reads output until the screen matches `pattern` (a regex); answers the match."""
        deadline = time.monotonic() + self.timeout
        regex = re.compile(pattern, re.S)
        while True:
            m = regex.search(self.text())
            if m:
                return m
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what or pattern!r}; screen:\n{self.text()}")
            if not self.child.isalive():
                self._pump(0.05)
                m = regex.search(self.text())
                if m:
                    return m
                raise AssertionError(f"qvhost ended while waiting for {what or pattern!r}; screen:\n{self.text()}")
            self._pump(0.05)

    def wait_for_output(self, text, what=None):
        """Reads output until `text` has been written, even if the screen no longer shows
        it (a progress line is erased when its work ends)."""
        deadline = time.monotonic() + self.timeout
        needle = text.encode("utf-8")
        while needle not in self.raw:
            if time.monotonic() > deadline or not self.child.isalive():
                raise AssertionError(f"no {what or text!r} in the output; screen:\n{self.text()}")
            self._pump(0.05)

    def cursor_line(self):
        return self.screen.display[self.screen.cursor.y].rstrip()

    def finish(self):
        """Waits for qvhost to end; answers its exit code."""
        deadline = time.monotonic() + self.timeout
        while self.child.isalive() and time.monotonic() < deadline:
            self._pump(0.05)
        if self.child.isalive():
            self.child.terminate(force=True)
            raise AssertionError("qvhost did not end; screen:\n" + self.text())
        self._pump(0)
        self.child.close()
        return self.child.exitstatus

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)


def write_big_drawing(path, count, words=1):
    """A drawing of `count` single-line texts, each its own handle; `words` times the
    label in each, so that its picture takes longer to write."""
    entities = []
    for i in range(count):
        entities.append({
            "type": "TEXT", "handle": format(0x1000 + i, "X"), "layer": "0", "normal": [0, 0, 1],
            "annotative": False, "text": " ".join([f"Label {i}"] * words), "style": "Standard",
            "position": [float(i % 500) * 300, float(i // 500) * 300, 0], "alignmentPoint": [0, 0, 0],
            "height": 100, "rotation": 0, "widthFactor": 1, "oblique": 0,
            "horizontalMode": 0, "verticalMode": 0})
    drawing = {"format": "qvhx-drawing", "version": 1, "sysvars": {},
               "ucs": {"origin": [0, 0, 0], "xaxis": [1, 0, 0], "yaxis": [0, 1, 0]},
               "annotationScale": {"name": "1:1", "paper": 1, "drawing": 1},
               "layers": [{"name": "0", "locked": False}],
               "styles": [{"name": "Standard", "font": "DejaVuSans.ttf", "widthFactor": 1, "oblique": 0}],
               "blocks": [], "entities": entities}
    with open(path, "w") as f:
        json.dump(drawing, f)
