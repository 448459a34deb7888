"""The console under a real pseudo-terminal: the echo of typed keys and of the editing keys, the
interrupt key, and the terminal's settings given back exactly as found on every way out."""

import os
import signal
import subprocess
import tempfile
import unittest

import process_state
from harness import ERROR_LINE, SIGNALS, pty_session, run_piped, utf8
from program_runs import DEFAULT_ENV, piped

PROMPT = utf8("введите строку\r\n")
ERASE = b"\b \b"

# keys typed (each string one write, after the prompt), the screen behind the prompt
EDITING = [
    ("plain line", [b"abc\r"], b"abc\r\ngot:abc\r\n"),
    ("Enter alone", [b"\r"], b"\r\ngot:\r\n"),
    ("Backspace as DEL", [b"12\x7f3\r"], b"12" + ERASE + b"3\r\ngot:13\r\n"),
    ("Backspace as BS", [b"12\x083\r"], b"12" + ERASE + b"3\r\ngot:13\r\n"),
    ("Ctrl-S erases, and does not stop the output", [b"12\x133\r"],
     b"12" + ERASE + b"3\r\ngot:13\r\n"),
    ("a lone Esc erases the line", [b"12", b"\x1b", b"3\r"], b"12" + ERASE * 2 + b"3\r\ngot:3\r\n"),
    ("arrow keys neither erase nor insert", [b"1\x1b[A\x1b[D", b"\x1bOB2\r"], b"12\r\ngot:12\r\n"),
    ("F5 ignored whole", [b"1\x1b[15~2\r"], b"12\r\ngot:12\r\n"),
    ("a Cyrillic letter and Backspace over it", [utf8("д"), b"\x7f", utf8("ж\r")],
     utf8("д") + ERASE + utf8("ж\r\ngot:ж\r\n")),
    ("Ctrl-Z and Ctrl-\\ are ignored keys", [b"1\x1a\x1c2\r"], b"12\r\ngot:12\r\n"),
    ("126 characters kept of 127", [b"y" * 127 + b"\r"], b"y" * 126 + b"\r\ngot:" + b"y" * 126 + b"\r\n"),
    ("three lines pasted at once", [b"a\rb\rc\r"], b"a\r\ngot:a\r\nb\r\ngot:b\r\nc\r\ngot:c\r\n"),
    ("Ctrl-F recalls the previous line", [b"hello\r", b"j\x06\r"],
     b"hello\r\ngot:hello\r\njello\r\ngot:jello\r\n"),
]


class TerminalKinds(unittest.TestCase):
    def test_erasing_across_a_wrap_moves_the_cursor_only_where_the_terminal_can(self):
        # 90 characters on an 80-column screen, then 20 erased: back across the wrap.
        keys = b"x" * 90 + b"\x7f" * 20 + b"\r"
        rows = [("xterm", {"TERM": "xterm"}, True),
                ("dumb", {"TERM": "dumb"}, False),
                ("a terminal the system does not know", {"TERM": "no-such-terminal"}, False),
                ("no TERM", {}, False)]
        for name, term, moves in rows:
            env = {k: v for k, v in DEFAULT_ENV.items() if k != "TERM"}
            with self.subTest(name), pty_session("console_echo", env={**env, **term}) as s:
                s.expect(PROMPT)
                s.wait_for_raw()  # the keys for the console's editor, not the terminal's
                s.send(keys)
                s.expect(b"got:" + b"x" * 70 + b"\r\n")
                screen = s.screen()
                self.assertEqual(b"\x1b" in screen, moves, screen[-300:])
                if not moves:  # every step back a backspace
                    self.assertEqual(screen.count(ERASE), 20)


class OutputToAFile(unittest.TestCase):
    """Keys typed at a terminal, the output to a file (`series_synth > out.txt`): the terminal
    shows the dialogue as when the output is the terminal, each answer once, and the file gets
    what a pipe would."""

    def test_the_dialogue_is_on_the_terminal_and_the_transcript_in_the_file(self):
        synthesis = [b"1", b"0", b"1", b"0", b"1", b"0.5", b"0", b"1", b""]
        rows = [("a whole dialogue", "series_synth", synthesis, 0),
                ("an answer edited", "series_synth", [b"2\x7f1"] + synthesis[1:], 0),
                ("a run-time error", "series_synth", [b"1x"], 106),
                ("a report", "fft_demo", [b""], 0)]
        for name, program, answers, status in rows:
            with self.subTest(name), tempfile.TemporaryFile() as out:
                rc, through_a_pipe, _ = run_piped(program, b"".join(a + b"\n" for a in answers))
                self.assertEqual(rc, status)
                # The lines shown before each answer: each is typed once its prompt is out and
                # the console edits the line (not the terminal, which would echo it too).
                lines_before, at = [], 0
                for answer in answers:
                    echo = b"\n" + answer.replace(b"\x7f", b"\b \b") + b"\n"
                    at = through_a_pipe.index(echo, at) + 1 if answer else \
                        through_a_pipe.rindex(b"\n", 0, len(through_a_pipe) - 1) + 1
                    lines_before.append(through_a_pipe.count(b"\n", 0, at))
                with pty_session(program, stdout=out.fileno()) as s:
                    for answer, lines in zip(answers, lines_before):
                        s.expect_count(b"\r\n", lines)
                        s.wait_for_raw()
                        s.send(answer + b"\r")
                    self.assertEqual(s.finish(), status)
                    screen = s.screen()
                    self.assertEqual(s.attributes(), s.original)
                out.seek(0)
                self.assertEqual(out.read(), through_a_pipe)
                self.assertEqual(screen, through_a_pipe.replace(b"\n", b"\r\n"))


class Editing(unittest.TestCase):
    def test_typed_keys_are_echoed_and_edited(self):
        for name, keys, expected in EDITING:
            with self.subTest(name), pty_session("console_echo") as s:
                s.expect(PROMPT)
                ended = 0
                for i, chunk in enumerate(keys):
                    # Keys go to the program's editor once it collects the line: until then
                    # they would be the terminal's own line, echoed by it too.
                    s.expect_count(b"got:", ended)
                    s.wait_for_raw()
                    if chunk == b"\x1b" or i + 1 < len(keys) and keys[i + 1] == b"\x7f":
                        s.send_and_wait(chunk)  # a pause: the Esc is alone
                    else:
                        s.send(chunk)
                    ended += chunk.count(b"\r")
                s.expect(expected)
                s.wait_for_raw()
                s.send(b"q\r")
                self.assertEqual(s.finish(), 0)
                self.assertEqual(s.screen(), PROMPT + expected + b"q\r\n")
                self.assertEqual(s.attributes(), s.original)

    def test_keys_typed_before_start_up_are_kept(self):
        with pty_session("console_echo") as s:
            s.send(b"one\r")  # at once: the terminal may still be in its own mode
            s.expect(b"got:one\r\n")
            s.send(b"q\r")
            self.assertEqual(s.finish(), 0)


class WaysOut(unittest.TestCase):
    def test_normal_end(self):
        with pty_session("exit_halt") as s:
            s.expect(utf8("гармоник\r\n"))
            s.send(b"7\r")
            s.expect(b"N=    7\r\n")
            s.wait_for_raw()  # keys one at a time again once the final wait has begun
            s.send(b"\r")
            self.assertEqual(s.finish(), 0)
            self.assertEqual(s.attributes(), s.original)

    def test_run_time_error(self):
        with pty_session("exit_malformed") as s:
            s.expect(utf8("гармоник\r\n"))
            s.send(b"5x\r")
            self.assertEqual(s.finish(), 106)
            self.assertRegex(s.screen(), b"5x\r\n" + ERROR_LINE.pattern)
            self.assertEqual(s.attributes(), s.original)

    def test_the_interrupt_key_while_waiting(self):
        with pty_session("console_echo") as s:
            s.expect(PROMPT)
            s.wait_for_raw()
            s.send(b"12")
            s.expect(b"12")
            s.send(b"\x03")
            self.assertEqual(s.finish(), 255)
            self.assertEqual(s.screen(), PROMPT + b"12^C\r\n")
            self.assertEqual(s.attributes(), s.original)

    def test_terminating_signals(self):
        for name, number in SIGNALS.items():
            with self.subTest(name), pty_session("console_echo") as s:
                s.expect(PROMPT)
                s.wait_for_raw()
                s.process.send_signal(number)
                self.assertEqual(s.finish(), -number)
                self.assertEqual(s.attributes(), s.original)

    def test_standard_output_closed(self):
        read_end, write_end = os.pipe()
        with pty_session("console_echo", stdout=write_end) as s:
            os.close(write_end)
            self.assertEqual(os.read(read_end, 100), piped(PROMPT))
            os.close(read_end)
            # With the output in a pipe the keys are read as the terminal gives them: the line
            # is the terminal's own, and so is the echo on the screen.
            s.send(b"x\r")  # the program's echo of it meets the closed pipe
            self.assertEqual(s.finish(), -signal.SIGPIPE)
            self.assertEqual(s.attributes(), s.original)
            self.assertEqual(s.screen(), b"x\r\n")  # the terminal's echo; no error text

    def test_stopped_and_continued(self):
        with pty_session("console_echo", job_control=True) as s:
            s.expect(PROMPT)
            s.wait_for_raw()
            pid = s.program_pid()
            os.kill(pid, signal.SIGTSTP)
            process_state.wait_until(lambda: process_state.state(pid) == "T",
                                     "the program has stopped", 10)
            self.assertEqual(s.attributes(), s.original, "given back while stopped")
            os.kill(pid, signal.SIGCONT)
            s.wait_for_raw()
            s.send(b"ab\r")
            s.expect(b"got:ab\r\n")
            s.send(b"q\r")
            self.assertEqual(s.finish(), 0)
            self.assertEqual(s.attributes(), s.original)

    # ThreadSanitizer takes every signal first and hands it to the program's handler later, at a
    # point of its own: the order of stops and continues the test makes never reaches the program.
    @unittest.skipIf("TSAN_OPTIONS" in os.environ, "ThreadSanitizer defers the signals' handlers")
    def test_bursts_of_stops_and_continues_leave_the_program_running(self):
        # A supervisor may send SIGCONT right behind SIGTSTP, before the stop has taken hold:
        # whatever the order in which they meet the program's handlers, it goes on.
        with pty_session("exit_interrupt", job_control=True) as s:
            s.expect(b"ready\r\n")
            pid = s.program_pid()
            for _ in range(30):
                os.kill(pid, signal.SIGTSTP)
                os.kill(pid, signal.SIGCONT)
            process_state.wait_until(lambda: process_state.state(pid) != "T",
                                     "the program runs again", 10)
            self.assertEqual(s.finish(), 0)
            self.assertTrue(s.screen().endswith(b"done\r\nafter\r\n"), s.screen())
            self.assertEqual(s.attributes(), s.original)

    def test_division_fault(self):
        with pty_session("exit_fault") as s:
            self.assertEqual(s.finish(), 200)
            self.assertRegex(s.screen(), utf8("незаконченная") + ERROR_LINE.pattern)
            self.assertEqual(s.attributes(), s.original)


if __name__ == "__main__":
    unittest.main()
