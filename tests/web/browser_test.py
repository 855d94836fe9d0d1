"""qvhost --serve in a real browser (headless chromium, selenium), as a person works
there: SCALETEXT typed, texts picked by clicks and by a window drag, keyword buttons,
the picture following, SAVE; JUSTIFYTEXT on a clicked text (with a screenshot at its
keyword prompt); UNDO from its button. Prints "browser-test: SKIPPED" and passes where the browser packages are
missing. Usage: browser_test.py QVHOST MODULE DRAWING SCREENSHOT.png"""
import json
import struct
import sys
import time
import unittest
import zlib

from browser_session import start_browser, stop_browser
from served_host import ServedHost

ARGS = sys.argv[1:4]
SCREENSHOT = sys.argv[4] if len(sys.argv) > 4 else "browser.png"
TIMEOUT = 30


def png_pixels(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA or RGB PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, channels


class Page:
    """The page as the test sees it: elements, points on the drawing, waits."""

    def __init__(self, browser):
        self.b = browser
        from selenium.webdriver.support.ui import WebDriverWait
        self.wait = lambda cond, what: WebDriverWait(browser, TIMEOUT, 0.05).until(lambda _: cond(), what)

    def js(self, code, *args):
        return self.b.execute_script(code, *args)

    def el(self, id_):
        return self.b.find_element("id", id_)

    def transcript(self):
        return self.el("transcript").text

    def wait_prompt(self, text):
        self.wait(lambda: self.js("return document.body.dataset.promptKind") != "busy"
                  and text in self.el("prompt").text, f"prompt {text!r}")

    def wait_transcript(self, text, since=0):
        self.wait(lambda: text in self.transcript()[since:], f"transcript {text!r}")

    def type(self, line):
        from selenium.webdriver.common.keys import Keys
        self.el("input").send_keys(line + Keys.ENTER)

    def box(self, handle):
        """The text's box on the screen: left, top, right, bottom in CSS pixels."""
        r = self.js("""const e = document.querySelector(`#picture g[id$="-boxes"] path[data-handle="${arguments[0]}"]`);
                       if (!e) return null; const r = e.getBoundingClientRect();
                       return [r.left, r.top, r.right, r.bottom];""", handle)
        assert r, f"no box for {handle}"
        return r

    def centre(self, handle):
        l, t, r, b = self.box(handle)
        return (l + r) / 2, (t + b) / 2

    def world_box_centre(self, handle):
        """The centre of the text's box in world units, through the picture's own map."""
        return self.js("""const e = document.querySelector(`#picture g[id$="-boxes"] path[data-handle="${arguments[0]}"]`);
                          const b = e.getBBox(); const [a, , , d, ex, f] = state.picture.map;
                          return [(b.x + b.width / 2 - ex) / a, (b.y + b.height / 2 - f) / d];""", handle)

    def classes(self, handle):
        return self.js("""return [...document.querySelectorAll(`#picture [data-handle="${arguments[0]}"]`)]
                          .map(e => e.getAttribute('class') || '').join(' ');""", handle)

    def pointer(self):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        return ActionBuilder(self.b)

    def click_at(self, x, y, button="left"):
        ab = self.pointer()
        ab.pointer_action.move_to_location(int(x), int(y))
        if button == "right":
            ab.pointer_action.context_click()
        else:
            ab.pointer_action.click()
        ab.perform()

    def hover(self, x, y):
        ab = self.pointer()
        ab.pointer_action.move_to_location(int(x), int(y))
        ab.perform()


class BrowserWork(unittest.TestCase):
    def setUp(self):
        self.browser, why = start_browser()
        if self.browser is None:
            print("browser-test: SKIPPED (%s)" % why)
            self.skipTest(why)
        self.host = ServedHost(*ARGS)
        self.page = Page(self.browser)
        self.before = self.entities()

    def entities(self):
        with open(self.host.drawing, encoding="utf-8") as f:
            return {e["handle"]: e for e in json.load(f)["entities"]}

    def tearDown(self):
        if self.browser is not None:
            stop_browser(self.browser)
            self.host.close()

    def test_the_commands_worked_in_the_page(self):
        p = self.page
        self.browser.get(self.host.entry)
        p.wait_prompt("Command:")
        p.wait(lambda: p.js("return document.body.dataset.pictureVersion"), "the picture")
        self.assertNotIn("token", self.browser.current_url, "the token stays out of the address bar")
        first_picture = p.js("return document.body.dataset.pictureVersion")
        living_height = p.box("108")[3] - p.box("108")[1]

        # SCALETEXT, typed; two texts picked by clicks, one by a window drag.
        p.type("SCALETEXT")
        p.wait_prompt("Select objects:")
        for handle, found in (("108", 1), ("109", 2)):
            mark = len(p.transcript())
            p.click_at(*p.centre(handle))
            p.wait_transcript("1 found", mark)
            p.wait(lambda: "picked" in p.classes(handle), f"{handle} highlighted as picked")
        l, t, r, b = p.box("10A")
        mark = len(p.transcript())
        ab = p.pointer()
        ab.pointer_action.move_to_location(int(l - 6), int(t - 6)).pointer_down()
        ab.pointer_action.move_to_location(int((l + r) / 2), int((t + b) / 2))
        ab.pointer_action.move_to_location(int(r + 6), int(b + 6))
        ab.perform()
        self.assertEqual(p.js("const r = document.getElementById('rubber'); return r.hidden ? '' : r.className"),
                         "window", "a drag to the right is drawn as a window")
        ab = p.pointer()
        ab.pointer_action.pointer_up()
        ab.perform()
        p.wait_transcript("1 found", mark)
        self.assertRegex(p.transcript()[mark:], r"^W -?[0-9.]+,-?[0-9.]+ -?[0-9.]+,-?[0-9.]+\n1 found")
        p.wait(lambda: "picked" in p.classes("10A"), "10A highlighted as picked")

        # A right-click ends the selection; the base point by its keyword button.
        p.click_at(*p.centre("10D"), button="right")
        p.wait_prompt("[Existing/")
        p.el("keywords").find_element("css selector", 'button[data-keyword="Existing"]').click()
        p.wait_prompt("Specify new model height")
        p.type("350")
        p.wait_prompt("Command:")
        self.assertIn("3 text object(s) scaled", p.transcript())

        # The picture followed by itself, with the changed texts highlighted.
        grown = lambda: (p.box("108")[3] - p.box("108")[1]) / living_height
        p.wait(lambda: abs(grown() - 350 / 250) < 0.08, "the picture shows the new height")
        self.assertNotEqual(p.js("return document.body.dataset.pictureVersion"), first_picture)
        self.assertIn("changed", p.classes("108"))
        self.assertNotIn("picked", p.classes("108"))

        # Leaving the page now would drop nothing (the session goes on in qvhost), but
        # the browser asks first; once saved, and after the session, it does not.
        leaving = """const e = new Event('beforeunload', {cancelable: true});
                     window.dispatchEvent(e); return e.defaultPrevented;"""
        self.assertTrue(p.js(leaving), "a changed drawing: the browser asks before the page goes")

        # SAVE from its button: new heights, each base point kept.
        mark = len(p.transcript())
        p.el("btn-save").click()
        p.wait_transcript("Saved", mark)
        p.wait(lambda: not p.js(leaving), "saved: the page goes without a question")
        saved = self.entities()
        for handle, point in (("108", "alignmentPoint"), ("109", "alignmentPoint"), ("10A", "position")):
            with self.subTest(handle):
                self.assertAlmostEqual(saved[handle]["height"], 350.0, places=6)
                for was, now in zip(self.before[handle][point], saved[handle][point]):
                    self.assertAlmostEqual(was, now, places=6)
        self.assertEqual(saved["10B"]["height"], self.before["10B"]["height"], "an unpicked text keeps its size")

        # JUSTIFYTEXT on a text picked by a click: its box stays where it was.
        centre_before = p.world_box_centre("10B")
        p.type("JUSTIFYTEXT")
        p.wait_prompt("Select objects:")
        mark = len(p.transcript())
        p.click_at(*p.centre("10B"))
        p.wait_transcript("1 found", mark)
        p.type("")  # Enter ends the selection
        p.wait_prompt("[Left/Align/")
        # The picture the README shows: keyword buttons, the picked text, the last
        # command's texts highlighted.
        self.browser.save_screenshot(SCREENSHOT)
        with open(SCREENSHOT, "rb") as f:
            width, height, rows, channels = png_pixels(f.read())
        colours = {row[i:i + 3] for row in rows[::7] for i in range(0, len(row), 7 * channels)}
        self.assertGreater(len(colours), 20, "the screenshot is not blank")
        p.el("keywords").find_element("css selector", 'button[data-keyword="TL"]').click()
        p.wait_prompt("Command:")
        p.wait(lambda: "changed" in p.classes("10B"), "the re-justified text highlighted")
        centre_after = p.world_box_centre("10B")
        for was, now in zip(centre_before, centre_after):
            self.assertAlmostEqual(was, now, delta=1.0)  # world units; the text is 200 high

        # The tooltip says what the text is now.
        p.hover(*p.centre("10B"))
        p.wait(lambda: not p.el("tooltip").get_attribute("hidden"), "a tooltip")
        tip = p.el("tooltip").text
        self.assertIn("handle 10B", tip)
        self.assertIn("justification TL", tip)

        # UNDO from its button takes the justification back.
        mark = len(p.transcript())
        p.el("btn-undo").click()
        p.wait_transcript("ndone", mark)
        p.wait(lambda: "justification BC" in (p.js("return state.picture.objects['10B']") or ""),
               "the undone justification")

        # The session ends from the page; a question about unsaved work is answered No.
        p.type("QUIT")
        deadline = time.time() + TIMEOUT
        while self.host.proc.poll() is None and time.time() < deadline:
            if "Save changes" in p.el("prompt").text:
                p.el("keywords").find_element("css selector", 'button[data-keyword="No"]').click()
            time.sleep(0.1)
        self.assertEqual(self.host.proc.wait(timeout=TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
