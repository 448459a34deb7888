"""The screen as the user sees it, read by python3-pyte, a model of a VT100 that (like xterm)
does not wrap backwards: erasing across a wrapped row, Alt combinations, the line drawn again
after a stop, the width followed through a resize, and one "^C" for the interrupt key during
output. And with the output in a pipe, none of this writes a control sequence."""

import fcntl
import os
import signal
import struct
import termios
import time
import unittest

import process_state
from screen import TerminalScreen
from shell_support import RUN_TIMEOUT, pty, run

PROMPT = "введите строку"
ERASE = b"\x7f"
SCREEN_TIMEOUT = 10  # seconds for the screen to show what it must
ALPHABET = "абвгдежзийклмнопрстуфхцчшщъыьэюяabcdefghijklmnopqrstuvwxyz0123456789"


def text(count, start=0):
    return "".join(ALPHABET[(start + i) % len(ALPHABET)] for i in range(count))


class Screen:
    """console_echo under a pseudo-terminal of `columns` by 25, its output read into pyte."""

    def __init__(self, columns=80, rows=25, **options):
        self.session = pty("console_echo", size=(rows, columns), **options)
        self.screen = TerminalScreen(rows, columns)

    def lines(self):
        return self.screen.lines(self.session.output)

    def wait_for(self, shown, what):
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while not shown(self.lines()):
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} not shown; screen: {self.lines()}")
            self.session._read_some(0.05)

    def wait_for_rows(self, first, rows):
        """Waits until the rows from `first` on are `rows`, and every row below them empty."""
        def shown(lines):
            return lines[first:first + len(rows)] == rows and not any(lines[first + len(rows):])
        self.wait_for(shown, rows)

    def ready(self):
        """Waits for the prompt, and for the program to take keys one at a time: keys typed
        before that are the terminal's own line, echoed by it (and again by the program)."""
        self.wait_for_rows(0, [PROMPT])
        self.session.wait_for_raw()

    def type(self, keys):
        self.session.send(keys.encode() if isinstance(keys, str) else keys)

    def resize(self, columns, rows=25):
        fcntl.ioctl(self.session.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def __enter__(self):
        self.session.__enter__()
        return self

    def __exit__(self, *exc):
        self.session.__exit__(*exc)


def rows_of(line, columns):
    return [line[i:i + columns] for i in range(0, len(line), columns)] or [""]


# columns, characters typed, erasures (Backspace each, or Esc for the whole line)
ERASING = [
    (80, 90, 15),   # back across the wrap, the first row partly
    (80, 80, 1),    # the last character of a full row, its wrap pending
    (80, 81, 2),    # the first of the second row, then the last of the first
    (80, 126, 126),
    (20, 45, 27),   # across two wraps
    (20, 40, 21),
    (20, 60, "Esc"),
]


class Erasing(unittest.TestCase):
    def test_erasing_across_a_wrap_leaves_the_screen_showing_the_line(self):
        for columns, typed, erasures in ERASING:
            with self.subTest(columns=columns, typed=typed, erasures=erasures), \
                    Screen(columns) as s:
                s.ready()
                line = text(typed)
                s.type(line)
                s.wait_for_rows(1, rows_of(line, columns))
                if erasures == "Esc":
                    s.type(b"\x1b")  # alone: the Esc key once its moment has passed
                    line = ""
                    s.wait_for_rows(1, [""])
                else:
                    s.type(ERASE * erasures)
                    line = line[:typed - erasures]
                s.type("Z")  # goes where the cursor stands
                line += "Z"
                s.wait_for_rows(1, rows_of(line, columns))
                s.type("\r")
                s.wait_for(lambda lines: "".join(lines).endswith("got:" + line), "the line")
                s.type("q\r")
                self.assertEqual(s.session.finish(), 0)
                self.assertEqual(s.session.attributes(), s.session.original)

    def test_the_width_is_followed_through_a_resize(self):
        with Screen(80) as s:
            s.ready()
            s.resize(20)
            line = text(45, 3)
            s.type(line)
            s.wait_for_rows(1, rows_of(line, 20))
            s.type(ERASE * 27 + b"Z")
            s.wait_for_rows(1, rows_of(line[:18] + "Z", 20))


class Keys(unittest.TestCase):
    def test_alt_combinations_leave_the_line_as_it_was(self):
        for alt in (b"\x1bb", b"\x1bB", b"\x1b" + "д".encode(), b"\x1b."):
            with self.subTest(alt=alt), Screen() as s:
                s.ready()
                s.type("abc")
                s.wait_for_rows(1, ["abc"])
                s.type(alt)  # in one write: as the terminal sends it
                s.type("d\r")
                s.wait_for(lambda lines: "got:abcd" in lines, "got:abcd")
                s.type("q\r")
                self.assertEqual(s.session.finish(), 0)


class TypedAhead(unittest.TestCase):
    def test_lines_typed_while_the_program_writes_are_all_taken(self):
        with Screen() as s:
            s.ready()
            # One write each, without waiting: the later ones come while the program writes
            # its answer to the first, between its lines.
            for line in (b"a\r", "в\r".encode(), b"c\r", b"q\r"):
                s.type(line)
            self.assertEqual(s.session.finish(), 0)
            lines = s.lines()
            for got in ("got:a", "got:в", "got:c"):
                self.assertIn(got, lines)
            self.assertEqual(s.session.attributes(), s.session.original)


class Continued(unittest.TestCase):
    def test_after_a_stop_the_prompt_and_the_typed_part_are_drawn_again(self):
        with Screen(job_control=True) as s:
            s.ready()
            s.type("ab")
            s.wait_for_rows(1, ["ab"])
            pid = s.session.program_pid()
            os.kill(pid, signal.SIGTSTP)
            process_state.wait_until(lambda: process_state.state(pid) == "T",
                                     "the program has stopped", RUN_TIMEOUT)
            # What a shell writes meanwhile: its notice, its prompt, and the fg typed there.
            os.write(s.session.slave, b"\r\n[1]+  Stopped\r\n$ fg\r\n")
            os.kill(pid, signal.SIGCONT)
            s.wait_for_rows(0, [PROMPT, "ab", "[1]+  Stopped", "$ fg", PROMPT, "ab"])
            s.type("c\r")
            s.wait_for(lambda lines: "got:abc" in lines, "got:abc")
            s.type("q\r")
            self.assertEqual(s.session.finish(), 0)
            self.assertEqual(s.session.attributes(), s.session.original)


class InterruptDuringOutput(unittest.TestCase):
    def test_the_terminal_is_the_users_while_computing_and_the_key_shows_one_caret_c(self):
        with pty("exit_interrupt") as s:
            s.expect(b"ready\r\n")
            # Between the lines the terminal is as found, but for the echo of control keys.
            expected = list(s.original)
            expected[3] &= ~termios.ECHOCTL
            self.assertEqual(s.attributes(), expected)
            # In the computation, past the check behind "ready" (a key before that check ends
            # the program there: see the test of a key at any moment below).
            pid = s.program_pid()
            since = process_state.cpu_ticks(pid)
            process_state.wait_until(lambda: process_state.computing(pid, since),
                                     "exit_interrupt computes", RUN_TIMEOUT)
            s.send(b"\x03")
            self.assertEqual(s.finish(), 255)
            self.assertEqual(s.screen().count(b"^C"), 1, s.screen())
            self.assertTrue(s.screen().endswith(b"done\r\n^C\r\n"), s.screen())
            self.assertEqual(s.attributes(), s.original)

    def test_the_key_at_any_moment_after_ready_shows_one_caret_c_and_gives_255(self):
        for ticks in (None, 0, 1, 2):  # at once, or after that much computing
            with self.subTest(ticks=ticks), pty("exit_interrupt") as s:
                s.expect(b"ready\r\n")
                if ticks is not None:
                    pid = s.program_pid()
                    since = process_state.cpu_ticks(pid)
                    process_state.wait_until(
                        lambda: process_state.computing(pid, since, ticks),
                        "exit_interrupt computes", RUN_TIMEOUT)
                s.send(b"\x03")
                self.assertEqual(s.finish(), 255)
                self.assertEqual(s.screen().count(b"^C"), 1, s.screen())
                # The terminal echoes the key itself as the bare control character, which shows
                # nothing; behind it the program's one "^C".
                shown = s.screen().replace(b"\x03", b"")
                self.assertRegex(shown, rb"\Aready\r\n(done\r\n)?\^C\r\n\Z")
                self.assertEqual(s.attributes(), s.original)


class JobControl(unittest.TestCase):
    def test_ctrl_z_stops_the_program_while_it_computes_and_fg_goes_on(self):
        with pty("exit_interrupt", job_control=True) as s:
            s.expect(b"ready\r\n")
            pid = s.program_pid()
            s.send(b"\x1a")  # between the lines the terminal's own suspend key
            process_state.wait_until(lambda: process_state.state(pid) == "T",
                                     "Ctrl-Z has stopped the program", RUN_TIMEOUT)
            self.assertEqual(s.attributes(), s.original, "given back while stopped")
            os.kill(pid, signal.SIGCONT)
            self.assertEqual(s.finish(), 0)
            self.assertTrue(s.screen().endswith(b"done\r\nafter\r\n"), s.screen())
            self.assertEqual(s.attributes(), s.original)


class NoTerminal(unittest.TestCase):
    def test_with_the_output_in_a_pipe_the_echo_is_plain_bytes(self):
        line = text(90).encode()
        data = line + ERASE * 15 + b"\x1bb\n" + line + b"\x1b\n" + b"q\n"
        p = run("console_echo", data=data)
        self.assertEqual(p.returncode, 0)
        kept = text(75).encode()
        self.assertEqual(p.stdout, PROMPT.encode() + b"\n" + line + b"\b \b" * 15 + b"\ngot:"
                         + kept + b"\n" + line + b"\b \b" * 90 + b"\ngot:\nq\n")
        self.assertNotIn(b"\x1b", p.stdout)


if __name__ == "__main__":
    unittest.main()
