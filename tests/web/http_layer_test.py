"""The HTTP layer of `qvhost --serve` without a browser: what it refuses, and that
clients dropping their event streams never stop the host answering.
Usage: http_layer_test.py QVHOST MODULE DRAWING"""
import socket
import sys
import time
import unittest

from served_host import ServedHost

ARGS = sys.argv[1:4]


def open_stream(host):
    """An event stream on a raw socket, so that a test can drop it at any moment."""
    s = socket.create_connection(("127.0.0.1", host.port), timeout=10)
    s.sendall((f"GET /events HTTP/1.1\r\nHost: {host.host}\r\nCookie: {host.cookie}\r\n"
               "Accept: text/event-stream\r\n\r\n").encode())
    return s


def status_of(sock):
    head = sock.recv(4096).decode(errors="replace")
    return int(head.split()[1]) if head.startswith("HTTP/") else 0


class HttpLayer(unittest.TestCase):
    def setUp(self):
        self.host = ServedHost(*ARGS)
        self.host.wait_prompt("Command: ")

    def tearDown(self):
        self.host.close()

    def test_refusals(self):
        h = self.host
        wrong_token = "qvhost-%d=%s" % (h.port, "0" * len(h.token))
        cases = [
            # name, path, body, headers, send the cookie, expected status
            ("no token", "/state", None, {}, False, 403),
            ("wrong token", "/state", None, {"Cookie": wrong_token}, False, 403),
            ("token of another port", "/state", None, {"Cookie": f"qvhost-1={h.token}"}, False, 403),
            ("token in the address of a request that is not the entry", f"/state?token={h.token}", None, {}, False, 403),
            ("page without token", "/", None, {}, False, 403),
            ("wrong Host header", "/state", None, {"Host": f"rebound.example:{h.port}"}, True, 403),
            ("Host header with another port", "/state", None, {"Host": f"127.0.0.1:{h.port + 1}"}, True, 403),
            ("cross-origin POST", "/input", b"HELP", {"Origin": "http://rebound.example"}, True, 403),
            ("POST from another port", "/input", b"HELP", {"Origin": f"http://127.0.0.1:{h.port + 1}"}, True, 403),
            ("POST without Origin", "/input", b"HELP", {"Origin": ""}, True, 403),
            ("POST without token", "/input", b"HELP", {}, False, 403),
            ("body over 64 KiB", "/input", b"X" * (64 * 1024 + 1), {}, True, 413),
            ("two lines in one body", "/input", b"HELP\nQUIT", {}, True, 400),
            ("a form, not a line", "/input", b"line=HELP", {"Content-Type": "application/x-www-form-urlencoded"}, True, 415),
        ]
        for name, path, body, headers, cookie, expected in cases:
            with self.subTest(name):
                hdrs = dict(headers)
                if hdrs.get("Origin") == "":
                    del hdrs["Origin"]
                    status, _ = self._post_without_origin(path, body)
                else:
                    status, _ = h.request(path, data=body, headers=hdrs, cookie=cookie)
                self.assertEqual(status, expected, name)
        # Nothing refused reached the command line.
        transcript = h.transcript()
        self.assertNotIn("HELP", transcript)
        self.assertNotIn("QUIT", transcript)

    def _post_without_origin(self, path, body):
        import urllib.request, urllib.error
        req = urllib.request.Request(self.host.base + path, data=body,
                                     headers={"Cookie": self.host.cookie, "Content-Type": "text/plain"})
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def test_entry_trades_the_token_for_a_strict_cookie(self):
        import http.client
        c = http.client.HTTPConnection("127.0.0.1", self.host.port, timeout=10)
        c.request("GET", f"/?token={self.host.token}")
        r = c.getresponse()
        r.read()
        self.assertEqual(r.status, 303)
        self.assertEqual(r.getheader("Location"), "/")
        cookie = r.getheader("Set-Cookie")
        for part in (f"qvhost-{self.host.port}={self.host.token}", "HttpOnly", "SameSite=Strict"):
            self.assertIn(part, cookie)
        c.close()
        status, page = self.host.request("/")
        self.assertEqual(status, 200)
        self.assertIn(b"<main id=\"view\"", page)

    def test_a_body_at_the_limit_is_taken(self):
        status, _ = self.host.request("/input", data=b"X" * (64 * 1024))
        self.assertEqual(status, 202)
        self.host.wait_transcript("Unknown command")

    def test_at_most_eight_event_streams(self):
        held = [open_stream(self.host) for _ in range(8)]
        try:
            self.assertEqual([status_of(s) for s in held], [200] * 8)
            ninth = open_stream(self.host)
            self.assertEqual(status_of(ninth), 503)
            ninth.close()
        finally:
            for s in held:
                s.close()
        # Dropped streams give their places back (each notices at its next idle line).
        deadline = time.time() + 15
        while True:
            s = open_stream(self.host)
            got = status_of(s)
            s.close()
            if got == 200 or time.time() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(got, 200)

    def test_ctrl_c_where_qvhost_was_started_cancels_and_keeps_the_session(self):
        import signal
        self.host.type("SCALETEXT")
        self.host.wait_prompt("Select objects:")
        self.host.proc.send_signal(signal.SIGINT)
        self.host.wait_transcript("Select objects: ^C\n*Cancel*")
        self.host.wait_prompt("Command: ")
        self.assertIsNone(self.host.proc.poll())

    def test_a_termination_signal_keeps_a_copy_of_the_changed_drawing(self):
        import json
        import os
        import signal
        h = self.host
        with open(h.drawing, "rb") as f:
            before = f.read()
        for line in ("SCALETEXT", "H 108", "", "MC", "300"):
            h.type(line)
            time.sleep(0.05)
        h.wait_transcript("1 text object(s) scaled")
        h.wait_prompt("Command: ")
        h.proc.send_signal(signal.SIGTERM)
        self.assertEqual(h.proc.wait(timeout=20), -signal.SIGTERM, "it ends as the signal ends a program")
        copy = os.path.join(h.folder, "demo.recovered.json")
        with open(copy) as f:
            kept = {e["handle"]: e for e in json.load(f)["entities"]}
        self.assertEqual(kept["108"]["height"], 300)
        with open(h.drawing, "rb") as f:
            self.assertEqual(f.read(), before, "the drawing's own file is as it was")
        deadline = time.time() + 5
        while "demo.recovered.json" not in h.printed and time.time() < deadline:
            time.sleep(0.05)
        self.assertIn("The session was asked to end: the changes to", h.printed, "the terminal is told where")

    def test_hundred_clients_dropping_streams_leave_the_host_answering(self):
        socks = []
        for i in range(100):
            s = open_stream(self.host)
            if i % 3 == 0:
                s.close()  # dropped before reading anything
            else:
                socks.append(s)
        for s in socks:
            s.close()
        self.host.type("HELP")
        self.host.wait_transcript("Host commands")
        self.host.wait_prompt("Command: ")
        self.assertIsNone(self.host.proc.poll())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
