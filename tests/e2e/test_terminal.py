"""The console under a real pseudo-terminal: the echo of typed keys and of the editing keys, the
interrupt key, and the terminal's settings given back exactly as found on every way out."""

import os
import shlex
import signal
import subprocess
import sys
import tempfile
import termios
import unittest

import process_state
from harness import ERROR_LINE, SIGNALS, pty_session, run_piped, utf8
from program_runs import DEFAULT_ENV, piped
from program_runs import program as program_path
from pty_session import PtySession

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


# The answers of a whole synthesis dialogue typed at the terminal, and the final Enter.
SYNTHESIS = [b"1", b"0", b"1", b"0", b"1", b"0.5", b"0", b"1", b""]


def lines_before_answers(through_a_pipe, answers):
    """How many lines the output shows before each answer is typed: the number of line ends in
    front of its echo in what a pipe gets."""
    lines_before, at = [], 0
    for answer in answers:
        echo = b"\n" + answer.replace(b"\x7f", b"\b \b") + b"\n"
        at = through_a_pipe.index(echo, at) + 1 if answer else \
            through_a_pipe.rindex(b"\n", 0, len(through_a_pipe) - 1) + 1
        lines_before.append(through_a_pipe.count(b"\n", 0, at))
    return lines_before


def echo_held(session):
    """The terminal in its line mode with its echo held back, as the program holds it while it
    collects a line with its output in a pipe."""
    lflag = session.attributes()[3]
    return lflag & termios.ICANON and not lflag & (termios.ECHO | termios.ECHONL)


class OutputToAFile(unittest.TestCase):
    """Keys typed at a terminal, the output to a file (`series_synth > out.txt`): the terminal
    shows the dialogue as when the output is the terminal, each answer once, and the file gets
    what a pipe would."""

    def test_the_dialogue_is_on_the_terminal_and_the_transcript_in_the_file(self):
        rows = [("a whole dialogue", "series_synth", SYNTHESIS, 0),
                ("an answer edited", "series_synth", [b"2\x7f1"] + SYNTHESIS[1:], 0),
                ("a run-time error", "series_synth", [b"1x"], 106),
                ("a report", "fft_demo", [b""], 0)]
        for name, program, answers, status in rows:
            with self.subTest(name), tempfile.TemporaryFile() as out:
                rc, through_a_pipe, _ = run_piped(program, b"".join(a + b"\n" for a in answers))
                self.assertEqual(rc, status)
                # Each answer is typed once its prompt is out and the console edits the line
                # (not the terminal, which would echo it too).
                lines_before = lines_before_answers(through_a_pipe, answers)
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


class OutputToAPipe(unittest.TestCase):
    """Keys typed at a terminal, the output to a pipe whose reader shows it there (`series_synth
    | tee log`): the reader shows the whole dialogue, and the terminal holds back its own echo
    while a line is typed, so each answer is on the screen once, as in the transcript."""

    def session(self, program, reader, folder, **options):
        """The program with its output through `reader` (its words; "log" a file in `folder`),
        as a shell runs the pipeline."""
        words = [os.path.join(folder, w) if w == "log" else w for w in reader.split()]
        line = f"{shlex.quote(program_path(program))} | {shlex.join(words)}"
        return PtySession("/bin/sh", args=["-c", line], **options)

    def test_each_answer_is_shown_once_and_the_log_holds_the_transcript(self):
        rows = [("tee", "series_synth", "tee log", SYNTHESIS, 0),
                ("tee, a run-time error", "series_synth", "tee log", [b"1x"], 0),
                ("cat", "series_synth", "cat", SYNTHESIS, 0),
                ("a report through tee", "fft_demo", "tee log", [b""], 0)]
        for name, program, reader, answers, status in rows:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                _, through_a_pipe, _ = run_piped(program, b"".join(a + b"\n" for a in answers))
                lines_before = lines_before_answers(through_a_pipe, answers)
                with self.session(program, reader, folder) as s:
                    for answer, lines in zip(answers, lines_before):
                        s.expect_count(b"\r\n", lines)
                        process_state.wait_until(lambda: echo_held(s), "the echo is held", 10)
                        s.send(answer + b"\r")
                    self.assertEqual(s.finish(), status)  # the reader's
                    self.assertEqual(s.screen(), through_a_pipe.replace(b"\n", b"\r\n"))
                    self.assertEqual(s.attributes(), s.original)
                if reader.startswith("tee"):
                    with open(os.path.join(folder, "log"), "rb") as log:
                        self.assertEqual(log.read(), through_a_pipe)

    def test_stopped_at_a_prompt_and_continued(self):
        # Ctrl-Z at a prompt stops the whole pipeline: the terminal is the user's meanwhile, and
        # the echo is held again once the program goes on.
        with tempfile.TemporaryDirectory() as folder, \
                self.session("console_echo", "tee log", folder, job_control=True) as s:
            s.expect(PROMPT)
            process_state.wait_until(lambda: echo_held(s), "the echo is held", 10)
            # The program's own process, not tee's or the shell's, which stop at once: the
            # program stops once it has given the terminal back.
            process_state.wait_until(
                lambda: process_state.descendant(s.process.pid, "console_echo"),
                "the program has started", 10)
            pid = process_state.descendant(s.process.pid, "console_echo")
            s.send(b"\x1a")
            process_state.wait_until(lambda: process_state.state(pid) == "T",
                                     "Ctrl-Z has stopped the pipeline", 10)
            self.assertEqual(s.attributes(), s.original, "given back while stopped")
            os.killpg(os.getpgid(pid), signal.SIGCONT)
            process_state.wait_until(lambda: echo_held(s), "the echo is held again", 10)
            s.send(b"ab\r")
            s.expect(b"got:ab\r\n")
            process_state.wait_until(lambda: echo_held(s), "the echo is held", 10)
            s.send(b"q\r")
            self.assertEqual(s.finish(), 0)
            self.assertEqual(s.screen().count(b"ab"), 2, s.screen())  # the echo and "got:ab"
            self.assertEqual(s.attributes(), s.original)

    def test_the_interrupt_key_at_a_prompt(self):
        # The key reaches the program and tee alike; tee -i outlives it and shows the program's
        # "^C". A shell would die of the key with them, so the pipeline's parent here ignores
        # it (its children do not) and ends with the program's status.
        parent = ("import signal, subprocess, sys\n"
                  "signal.signal(signal.SIGINT, signal.SIG_IGN)\n"
                  "default = lambda: signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
                  "program = subprocess.Popen([sys.argv[1]], stdout=subprocess.PIPE,"
                  " preexec_fn=default)\n"
                  "tee = subprocess.Popen(['tee', '-i', sys.argv[2]], stdin=program.stdout,"
                  " preexec_fn=default)\n"
                  "program.stdout.close()\n"
                  "tee.wait()\n"
                  "sys.exit(program.wait())\n")
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "log")
            with PtySession(sys.executable, args=["-c", parent, program_path("console_echo"),
                                                  log]) as s:
                s.expect(PROMPT)
                process_state.wait_until(lambda: echo_held(s), "the echo is held", 10)
                s.send(b"ab")
                s.send(b"\x03")
                self.assertEqual(s.finish(), 255)
                self.assertEqual(s.screen(), PROMPT + b"^C\r\n")
                self.assertEqual(s.attributes(), s.original)
            with open(log, "rb") as f:
                self.assertEqual(f.read(), piped(PROMPT) + b"^C\n")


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

    # Under ThreadSanitizer, which takes every signal first and hands it on at a point of its
    # own, a terminating signal now and then never reaches the handler that ends the program
    # (seen only on a loaded machine, one run in a few dozen); natively and under the other
    # sanitizers it always does.
    @unittest.skipIf("TSAN_OPTIONS" in os.environ, "ThreadSanitizer defers the signals' handlers")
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
            # With the output in a pipe the keys are read as the terminal gives them, its line
            # editing, but not its echo: the pipe's reader shows the line.
            process_state.wait_until(lambda: echo_held(s), "the echo is held", 10)
            s.send(b"x\r")  # the program's echo of it meets the closed pipe
            self.assertEqual(s.finish(), -signal.SIGPIPE)
            self.assertEqual(s.attributes(), s.original)
            self.assertEqual(s.screen(), b"")  # no echo, no error text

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
