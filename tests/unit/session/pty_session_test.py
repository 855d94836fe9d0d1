#!/usr/bin/env python3
"""The unsaved-changes question, and values read back, as a person meets them at a
terminal: qvhost runs in a pseudo-terminal, keys are written to it and the screen is
read back.
Usage: pty_session_test.py QVHOST FIXTURE.json"""
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import time
import fcntl
import termios

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|\r")


class Session:
    def __init__(self, argv, cwd, cols=100, rows=30):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.chdir(cwd)
            os.execv(argv[0], argv)
        self.screen = b""
        self.cursor = 0  # where in the plain screen the last match ended

    def expect(self, text, timeout=20.0):
        """Reads until `text` shows after the last match; the text seen so far."""
        want = text.encode()
        while True:
            plain = ESCAPES.sub(b"", self.screen)
            at = plain.find(want, self.cursor)
            if at >= 0:
                self.cursor = at + len(want)
                return plain.decode(errors="replace")
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                raise AssertionError("timed out waiting for %r; screen:\n%s" % (text, plain.decode(errors="replace")))
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError("qvhost ended waiting for %r; screen:\n%s" % (text, plain.decode(errors="replace")))
            self.screen += chunk

    def send(self, keys, timeout=20.0):
        """Types keys once the line editor reads keys one by one (the terminal out of
        line mode), so that nothing typed is lost to the switch."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the line editor never took the keyboard")
            time.sleep(0.005)
        os.write(self.fd, keys.encode() if isinstance(keys, str) else keys)

    def wait(self, timeout=20.0):
        """The exit code, after reading whatever is left on the screen."""
        while True:
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.screen += chunk
        _, status = os.waitpid(self.pid, 0)
        self.pid = None
        return os.waitstatus_to_exitcode(status)

    def close(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


QUESTION = "Save changes to"


def change(s):
    """A change of the drawing's own settings: it must be offered for saving."""
    s.expect("Command: ")
    s.send("SETVAR LUPREC 3\r")
    s.expect("LUPREC = 3")


def case_quit_cancel_then_no(qvhost, drawing, work):
    original = open(drawing).read()
    s = Session([qvhost, drawing], work)
    try:
        change(s)
        s.expect("Command: ")
        s.send("GETVAR LUPREC\r")
        s.expect("LUPREC = 3")
        s.expect("Command: ")
        s.send("LIST\r")
        s.expect("Select objects: ")
        s.send("H 401\r")
        s.expect("1 found")
        s.send("\r")
        s.expect("TEXT  handle 401  layer 0  style Standard")
        s.expect("height 3.500")           # LUPREC 3 now
        s.send("QUIT\r")
        s.expect(QUESTION)
        s.send("C\r")                      # Cancel keeps the session
        s.expect("Command: ")
        s.send("DOCS\r")
        s.expect("(changed)")
        s.send("QUIT\r")
        s.expect(QUESTION)
        s.send("N\r")                      # No: ends without saving
        assert s.wait() == 0
    finally:
        s.close()
    assert open(drawing).read() == original, "No must leave the file as it was"


def case_close_yes_saves(qvhost, drawing, work):
    s = Session([qvhost, drawing], work)
    try:
        change(s)
        s.send("CLOSE\r")
        s.expect(QUESTION)
        s.send("\r")                       # Enter takes Yes
        s.expect("Saved ")
        s.expect("Closed ")
        s.send("QUIT\r")                   # nothing changed is left: no question
        assert s.wait() == 0
        assert QUESTION not in ESCAPES.sub(b"", s.screen).decode().split("Closed ")[-1]
    finally:
        s.close()
    saved = open(drawing).read().replace(" ", "").replace("\n", "")
    assert '"LUPREC":3' in saved, "Yes must save the change"


def case_ctrl_d_asks(qvhost, drawing, work):
    s = Session([qvhost, drawing], work)
    try:
        change(s)
        s.send("SETVAR\r")
        s.expect("Enter variable name: ")
        s.send("\x04")                     # Ctrl-D at a prompt: only that prompt ends
        s.expect("Command: ")
        s.send("\x04")                     # Ctrl-D at Command:
        s.expect(QUESTION)
        s.send("\x03")                     # Ctrl-C cancels the question, as any prompt
        s.expect("Command: ")
        s.send("\x04")
        s.expect(QUESTION)
        s.send("no\r")
        assert s.wait() == 0, "a person's Ctrl-D at a prompt is no script ending early"
        assert "script ended" not in ESCAPES.sub(b"", s.screen).decode()
    finally:
        s.close()


def case_new_drawing_asks_for_a_name(qvhost, drawing, work):
    s = Session([qvhost], work)             # a new drawing, never saved
    try:
        s.expect("Command: ")
        s.send("SETVAR TEXTSIZE 5\r")
        s.expect("TEXTSIZE = 5")
        s.expect("Command: ")
        s.send("CLOSE\r")
        s.expect(QUESTION + " Drawing?")
        s.send("y\r")
        s.expect("Save the drawing as: ")
        s.send("named.json\r")
        s.expect("Saved named.json.")
        s.expect("Command: ")
        s.send("QUIT\r")
        assert s.wait() == 0
    finally:
        s.close()
    assert os.path.exists(os.path.join(work, "named.json")), "the new drawing must be saved under the name given"


def main():
    qvhost, fixture = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = 0
    for name, case in [("GETVAR, LIST; QUIT: Cancel, then No", case_quit_cancel_then_no),
                       ("CLOSE: Yes saves", case_close_yes_saves),
                       ("Ctrl-D asks", case_ctrl_d_asks),
                       ("a new drawing is saved under the name asked for", case_new_drawing_asks_for_a_name)]:
        work = tempfile.mkdtemp(prefix="qvhx_pty_")
        drawing = os.path.join(work, "drawing.json")
        shutil.copy(fixture, drawing)
        try:
            case(qvhost, drawing, work)
            print("ok   " + name)
        except AssertionError as e:
            failures += 1
            print("FAIL " + name + ": " + str(e))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
