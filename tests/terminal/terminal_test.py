"""qvhost at a terminal, driven through a pseudo-terminal: editing, keys, paste,
history, cancel and Ctrl-C during long work. Usage: terminal_test.py QVHOST MODULE EXAMPLES"""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

from screen_session import ScreenSession, write_big_drawing

QVHOST, MODULE, EXAMPLES = sys.argv[1:4]


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qvterm-")
        shutil.copy(os.path.join(EXAMPLES, "demo.json"), self.dir)
        self.env = {"XDG_STATE_HOME": os.path.join(self.dir, "state")}
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, drawing="demo.json", rows=24, cols=80):
        s = ScreenSession(QVHOST, ["--load", MODULE, drawing], self.dir, rows, cols, self.env)
        self.sessions.append(s)
        s.wait_for(r"Command:$", "the first prompt")
        return s

    def saved(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return {e["handle"]: e for e in json.load(f)["entities"]}

    def quit(self, s):
        s.send("QUIT", "enter")
        self.assertEqual(s.finish(), 0, s.text())

    def test_pasted_lines_are_all_answered(self):
        s = self.start()
        # One write, as a paste arrives: every line answers the prompt that follows.
        s.send("SCALETEXT\rH 108\r\rMC\r300\rSAVE out.json\r")
        s.wait_for(r"1 text object\(s\) scaled\..*Saved out\.json", "the pasted command to finish")
        self.assertEqual(self.saved("out.json")["108"]["height"], 300)
        self.quit(s)

    def test_line_wider_than_the_terminal_is_edited_in_place(self):
        s = self.start(rows=24, cols=80)
        s.send("JUSTIFYTEXT", "enter", "H 108", "enter", "enter")
        s.wait_for(r"<Left>:$", "the justification prompt")
        # F1 lists the options below the wrapped prompt, which starts again under them.
        s.send("f1")
        s.wait_for(r"Options: Left, .*Esc cancels the prompt\.\n\[Left/[^\n]*<Left>:$", "the options, then the prompt")
        # The prompt is 81 characters: it wraps at 80. Edit after it: BC, Left,
        # Backspace (B goes), T: TC.
        s.send("BC", "left", "backspace", "T")
        s.wait_for(r"<Left>:\n TC$", "the edited answer, wrapped after the 81-character prompt")
        self.assertEqual(s.text().count("Enter a justification option"), 1, s.text())
        s.send("enter", "SAVE out.json", "enter")
        s.wait_for(r"Saved out\.json")
        text = self.saved("out.json")["108"]
        self.assertEqual((text["horizontalMode"], text["verticalMode"]), (1, 3), "TC")
        self.quit(s)

    def test_wide_characters_keep_the_cursor_in_place(self):
        s = self.start()
        s.send("\u56fe\u56fe", "left", "a")  # two double-width characters, the cursor between
        s.wait_for(r"Command: \u56fea\u56fe$")
        self.assertEqual(s.screen.cursor.x, len("Command: ") + 3, "after one wide character and 'a'")
        s.send("enter")
        s.wait_for('Unknown command "\u56feA\u56fe"')
        self.quit(s)

    def test_cancel_keys_at_a_prompt(self):
        for key in ["esc", "ctrl_c", "ctrl_d"]:
            with self.subTest(key=key):
                s = self.start()
                s.send("SCALETEXT", "enter")
                s.wait_for(r"Select objects:$")
                s.send(key)
                s.wait_for(r"\*Cancel\*\nCommand:$", "the cancel")
                # Nothing typed after the key is lost.
                s.send("DOCS", "enter")
                s.wait_for(r"Command: DOCS\n1  demo\.json  \(current\)")
                self.assertNotIn("script ended", s.text())
                self.quit(s)

    def test_unknown_keys_are_read_whole_and_ignored(self):
        s = self.start()
        s.send("DO", "ctrl_left", "f5", "CS", "enter")
        s.wait_for(r"Command: DOCS\n1  demo\.json  \(current\)")
        self.assertNotIn("Unknown command", s.text())
        self.quit(s)

    def test_tab_completes_commands_and_keywords(self):
        s = self.start(cols=120)
        s.send("scal", "tab")
        s.wait_for(r"Command: SCALETEXT$", "the completed command name")
        s.send("enter", "H 108", "enter", "enter")
        s.wait_for(r"<Existing>:$", "the base point prompt")
        s.send("ex", "tab")
        s.wait_for(r"<Existing>: Existing$", "the completed keyword")
        s.send("f1")  # away from the idle prompt F1 lists what the prompt takes
        s.wait_for(r"Options: Existing, Left, .*Esc cancels.*<Existing>: Existing$", "the prompt's options")
        s.send("esc")
        s.wait_for(r"\*Cancel\*\nCommand:$")
        s.send("tab")  # an empty word fits every command: they are listed
        s.wait_for(r"JUSTIFYTEXT.*SCALETEXT.*\nCommand:$", "the list of commands")
        self.quit(s)

    def test_enter_repeats_and_f1_helps(self):
        s = self.start()
        s.send("DOCS", "enter")
        s.wait_for(r"\(current\)\nCommand:$")
        s.send("enter")
        s.wait_for(r"(Command: DOCS\n1  demo\.json  \(current\)\n){2}Command:$", "DOCS again")
        s.send("f1")
        s.wait_for(r"Command: HELP\nHost commands:", "HELP from F1")
        s.send("FOO", "enter")
        s.wait_for(r'Unknown command "FOO"\..*HELP')
        self.quit(s)

    def test_ctrl_d_at_a_prompt_cancels_and_quit_still_exits_0(self):
        s = self.start()
        s.send("SCALETEXT", "enter")
        s.wait_for(r"Select objects:$")
        s.send("ctrl_d")
        s.wait_for(r"\*Cancel\*\nCommand:$")
        self.quit(s)

    def test_history_is_kept_between_sessions(self):
        s = self.start()
        s.send("DOCS", "enter")
        s.wait_for(r"\(current\)\nCommand:$")
        self.quit(s)
        history = os.path.join(self.dir, "state", "qvhost", "history")
        self.assertEqual(os.stat(history).st_mode & 0o077, 0, "the history is the user's alone")
        self.assertEqual(os.stat(os.path.dirname(history)).st_mode & 0o077, 0)
        s = self.start()
        s.send("up", "up")
        s.wait_for(r"Command: DOCS$", "DOCS from the last session")
        s.send("enter")
        s.wait_for(r"\(current\)\nCommand:$")
        self.quit(s)

    def test_ctrl_c_during_a_long_picture_keeps_the_old_file(self):
        write_big_drawing(os.path.join(self.dir, "big.json"), 100000, words=4)
        old = os.path.join(self.dir, "pic.svg")
        with open(old, "w") as f:
            f.write("<svg>old</svg>")
        s = self.start("big.json")
        s.send("RENDER pic.svg", "enter")
        s.wait_for_output("Writing the picture: ", "the progress line")
        s.send("ctrl_c")
        s.wait_for(r"interrupted \(Ctrl-C\).*Command:$", "the picture stopped")
        with open(old) as f:
            self.assertEqual(f.read(), "<svg>old</svg>")
        s.send("DOCS", "enter")  # the host goes on, the drawing still open
        s.wait_for(r"1  big\.json  \(current\)")
        self.quit(s)

    def test_lines_typed_while_the_host_works_are_kept(self):
        write_big_drawing(os.path.join(self.dir, "big.json"), 100000, words=4)
        s = self.start("big.json")
        s.send("RENDER pic.svg", "enter")
        s.wait_for_output("Writing the picture: ", "the progress line")
        s.send("DOCS", "enter", "DOCS", "enter")  # typed ahead
        s.wait_for(r"(Command: DOCS\n1  big\.json  \(current\)\n){2}Command:$", "both typed lines")
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "pic.svg")))
        self.quit(s)

    def test_a_hang_up_or_termination_keeps_copies_and_drops_nothing(self):
        import signal
        with open(os.path.join(self.dir, "demo.json"), "rb") as f:
            before = f.read()
        cases = [
            # signal, a change made first, what the copy is called
            (signal.SIGHUP, True, "demo.recovered.json"),
            (signal.SIGTERM, True, "demo.recovered-2.json"),  # the first copy is never written over
            (signal.SIGHUP, False, None),                     # nothing changed: nothing kept
        ]
        for sig, change, copy in cases:
            with self.subTest(signal=sig, change=change):
                s = self.start()
                if change:
                    s.send("SCALETEXT\rH 108\r\rMC\r300\r")
                    s.wait_for(r"1 text object\(s\) scaled\.\nCommand:$")
                s.send("JUSTIFYTEXT", "enter")  # a prompt waits when the signal comes
                s.wait_for(r"Select objects:$")
                names = set(os.listdir(self.dir))
                s.child.kill(sig)
                s.finish()
                self.assertEqual(s.child.signalstatus, sig, "it ends as the signal ends a program")
                if copy:
                    self.assertEqual(set(os.listdir(self.dir)) - names, {copy})
                    self.assertEqual(self.saved(copy)["108"]["height"], 300)
                    self.assertIn(f"the changes to demo.json are kept in {copy}".encode(), s.raw)
                else:
                    self.assertEqual(set(os.listdir(self.dir)), names)
        # A closed terminal window: the whole job hangs up, the `tee` the transcript goes
        # through with it, and the terminal sends a second hang-up as it goes.
        command = f"'{QVHOST}' --load '{MODULE}' demo.json | tee log.txt"
        s = ScreenSession("/bin/sh", ["-c", command], self.dir, env=self.env)
        self.sessions.append(s)
        s.wait_for(r"Command:$")
        s.send("SCALETEXT\rH 108\r\rMC\r275\r")
        s.wait_for(r"1 text object\(s\) scaled\.\nCommand:$")
        os.killpg(os.getpgid(s.child.pid), signal.SIGHUP)
        s.finish()
        copy = os.path.join(self.dir, "demo.recovered-3.json")
        deadline = time.monotonic() + 20
        while not os.path.exists(copy) and time.monotonic() < deadline:
            time.sleep(0.05)  # qvhost may outlive the shell that started it by a moment
        self.assertEqual(self.saved("demo.recovered-3.json")["108"]["height"], 275)
        with open(os.path.join(self.dir, "demo.json"), "rb") as f:
            self.assertEqual(f.read(), before, "the drawing's own file is never written")
        # The next session that opens the drawing says where its changes are.
        s = self.start()
        self.assertIn(b"Note: demo.recovered.json holds changes to this drawing", s.raw)
        self.quit(s)

    def test_output_piped_through_tee_shows_each_line_once(self):
        log = os.path.join(self.dir, "log.txt")
        command = f"'{QVHOST}' --load '{MODULE}' demo.json | tee log.txt"
        s = ScreenSession("/bin/sh", ["-c", command], self.dir, env=self.env)
        self.sessions.append(s)
        s.wait_for(r"Command:$")
        s.send("DOCS", "enter")
        s.wait_for(r"\(current\)\nCommand:$")
        self.assertEqual(s.text().count("Command: DOCS"), 1, s.text())
        self.quit(s)
        with open(log) as f:
            self.assertIn("Command: DOCS\n1  demo.json  (current)", f.read())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
