"""Each way a program ends, through pipes on the host (native, or a Windows build under its
emulator): the exit status, the message after all output written before it, and the error place,
the same on every run and named by addr2line as the failing source line; the interrupt key (as
SIGINT, which wine turns into Ctrl-C) while waiting for a line and during a computation."""

import os
import shutil
import signal
import subprocess
import unittest

import process_state
from harness import ERROR_LINE, RUN_TIMEOUT, env_with, program, run_piped
from program_runs import HOST, failing_line, lf, start_piped, text

PROMPT = text("введите число гармоник\n")
NATIVE = HOST.name == "native"
# The waits on the program's state read /proc: a Linux host's, the emulator's too.
HAVE_PROC = os.path.isdir("/proc/self/task")


def interrupt_by_default():
    # A background job may inherit SIGINT ignored, and the programs rightly keep it so.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


# program, standard input, status, the output in front of the message, whether there is one
EXITS = [
    ("exit_halt", b"5\n\n", 0, PROMPT + b"5\nN=    5\n\n", False),
    ("exit_halt", b"5\n", 0, PROMPT + b"5\nN=    5\n", False),  # the end of input ends the wait
    ("exit_malformed", b"1.5\n", 106, PROMPT + b"1.5\n", True),
    ("exit_malformed", text("д\n"), 106, PROMPT + text("д\n"), True),
    ("exit_divide", b"", 200, text("строка\nнезаконченная"), True),
    ("exit_overflow", b"", 205, text("строка\nнезаконченная"), True),
    ("exit_round", b"", 207, text("строка\nнезаконченная"), True),
    # On a POSIX host an allocation in the fault's exit would end exit_fault with 99 instead.
    ("exit_fault", b"", 200, text("незаконченная"), True),
]


def interrupted(name, ready):
    """`name` started with pipes, and once it has written its first line and `ready(pid)` holds,
    the interrupt sent; gives (status, the first line, the rest of the output), each line end
    as LF. Its standard input stays open: its end would end a wait for a line by itself."""
    p = start_piped(name, env=env_with(LANG="C.UTF-8"), preexec_fn=interrupt_by_default)
    try:
        first = p.stdout.readline()
        ready(p.pid)
        p.send_signal(signal.SIGINT)
        out = p.stdout.read()
        p.wait(timeout=RUN_TIMEOUT)
    finally:
        p.kill()
        p.wait()
        p.stdin.close()
        p.stdout.close()
    return HOST.status(p.returncode), lf(first), lf(out)


def waiting_for_a_line(pid):
    waits = process_state.waiting_for_keys if NATIVE else process_state.reading_input
    process_state.wait_until(lambda: waits(pid), "it waits for a line", RUN_TIMEOUT)


def computing(pid, ticks=2):
    since = process_state.cpu_ticks(pid)
    process_state.wait_until(lambda: process_state.computing(pid, since, ticks), "it computes",
                             RUN_TIMEOUT)


class Exits(unittest.TestCase):
    def test_status_message_and_output_before_it(self):
        for name, data, status, before, message in EXITS:
            with self.subTest(program=name, input=data):
                rc, out, err = run_piped(name, data)
                self.assertEqual(rc, status, out)
                self.assertEqual(err, b"")
                out = lf(out)
                if message:
                    m = ERROR_LINE.search(out)
                    self.assertIsNotNone(m, out)
                    self.assertEqual(int(m.group(1)), status)
                    self.assertEqual(out[:m.start()], before)
                else:
                    self.assertEqual(out, before)

    def test_the_place_is_the_same_on_every_run_and_names_the_failing_line(self):
        # The build's own addr2line (MinGW's for a Windows build), else the system's.
        addr2line = os.environ.get("CONSOLE_TEST_ADDR2LINE") or shutil.which("addr2line")
        for name, data, status, _, message in EXITS:
            if not message:
                continue
            with self.subTest(program=name):
                places = set()
                for _ in range(2):
                    _, out, _ = run_piped(name, data)
                    m = ERROR_LINE.search(out)
                    self.assertIsNotNone(m, out)
                    places.add(m.group(2) + m.group(3))
                self.assertEqual(len(places), 1, places)
                if addr2line is None:
                    continue
                place = "0x" + places.pop().decode()
                named = subprocess.run([addr2line, "-f", "-i", "-e", program(name), place],
                                       capture_output=True, text=True, timeout=RUN_TIMEOUT)
                self.assertIn(f"{name}.cpp:{failing_line(name)}", named.stdout,
                              f"addr2line {place}: {named.stdout}")

    @unittest.skipUnless(HAVE_PROC, "the wait on the program's state reads /proc")
    def test_interrupt_during_a_computation_ends_after_its_next_output(self):
        # Past the check behind "ready", into the second of computing.
        status, first, out = interrupted("exit_interrupt", computing)
        self.assertEqual((status, first, out), (255, b"ready\n", b"done\n^C\n"))

    @unittest.skipUnless(HAVE_PROC, "the wait on the program's state reads /proc")
    def test_interrupt_at_any_moment_after_start_up_gives_caret_c_and_255(self):
        # Before the check behind "ready", at it, or in the computation behind it: the program
        # ends at the first check that follows, with ^C and 255, and never goes on after it.
        moments = {"at once": lambda pid: None, "after a tick": lambda pid: computing(pid, 1),
                   "computing": computing}
        for moment, ready in moments.items():
            with self.subTest(moment=moment):
                status, first, out = interrupted("exit_interrupt", ready)
                self.assertEqual((status, first), (255, b"ready\n"))
                self.assertIn(out, (b"^C\n", b"done\n^C\n"))

    @unittest.skipUnless(HAVE_PROC, "the wait on the program's state reads /proc")
    def test_interrupt_while_waiting_for_a_piped_line(self):
        status, first, out = interrupted("console_echo", waiting_for_a_line)
        self.assertEqual((status, first, out), (255, text("введите строку\n"), b"^C\n"))

    @unittest.skipUnless(NATIVE, "a POSIX signal's disposition")
    def test_an_interrupt_ignored_at_start_stays_ignored(self):
        p = start_piped("console_echo", env=env_with(LANG="C.UTF-8"),
                        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        try:
            p.stdout.readline()
            process_state.wait_until(lambda: process_state.waiting_for_keys(p.pid),
                                     "console_echo waits for a line", RUN_TIMEOUT)
            p.send_signal(signal.SIGINT)
            out, _ = p.communicate(b"x\nq\n", timeout=RUN_TIMEOUT)
        finally:
            p.kill()
        self.assertEqual(p.returncode, 0)
        self.assertEqual(lf(out), b"x\ngot:x\nq\n")


if __name__ == "__main__":
    unittest.main()
