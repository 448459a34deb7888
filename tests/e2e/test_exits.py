"""Each way a program ends: the exit status, the message, all output written before it, and the
error place, the same on every run and named by addr2line as the failing source line."""

import os
import shutil
import signal
import subprocess
import unittest

import process_state
from harness import ERROR_LINE, RUN_TIMEOUT, env_with, failing_line, program, run_piped, utf8

PROMPT = utf8("введите число гармоник\n")


def interrupt_by_default():
    # A background job may inherit SIGINT ignored, and the programs rightly keep it so.
    signal.signal(signal.SIGINT, signal.SIG_DFL)

# program, standard input, status, the output in front of the message (None: no message)
EXITS = [
    ("exit_halt", b"5\n\n", 0, PROMPT + b"5\nN=    5\n\n", False),
    ("exit_halt", b"5\n", 0, PROMPT + b"5\nN=    5\n", False),  # the end of input ends the wait
    ("exit_malformed", b"1.5\n", 106, PROMPT + b"1.5\n", True),
    ("exit_malformed", utf8("д\n"), 106, PROMPT + utf8("д\n"), True),
    ("exit_divide", b"", 200, utf8("строка\nнезаконченная"), True),
    ("exit_overflow", b"", 205, utf8("строка\nнезаконченная"), True),
    ("exit_round", b"", 207, utf8("строка\nнезаконченная"), True),
    ("exit_fault", b"", 200, utf8("незаконченная"), True),
]


class Exits(unittest.TestCase):
    def test_status_message_and_output_before_it(self):
        for name, data, status, before, message in EXITS:
            with self.subTest(program=name, input=data):
                rc, out, err = run_piped(name, data)
                self.assertEqual(rc, status, out)
                self.assertEqual(err, b"")
                if message:
                    m = ERROR_LINE.search(out)
                    self.assertIsNotNone(m, out)
                    self.assertEqual(int(m.group(1)), status)
                    self.assertEqual(out[:m.start()], before)
                else:
                    self.assertEqual(out, before)

    def test_the_place_is_the_same_on_every_run_and_names_the_failing_line(self):
        addr2line = shutil.which("addr2line")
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
                self.assertIn(f"{name}.cpp:{failing_line(name + '.cpp')}", named.stdout,
                              f"addr2line {place}: {named.stdout}")

    def test_interrupt_during_a_computation_ends_after_its_next_output(self):
        p = subprocess.Popen([program("exit_interrupt")], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, env=env_with(LANG="C.UTF-8"),
                             preexec_fn=interrupt_by_default)
        try:
            self.assertEqual(p.stdout.readline(), b"ready\n")
            # past the check behind that output, into the second of computing: it has used
            # processor time since
            ticks = process_state.cpu_ticks(p.pid)
            process_state.wait_until(lambda: process_state.cpu_ticks(p.pid) > ticks,
                                     "exit_interrupt computes", RUN_TIMEOUT)
            p.send_signal(signal.SIGINT)
            out, _ = p.communicate(timeout=RUN_TIMEOUT)
        finally:
            p.kill()
        self.assertEqual(p.returncode, 255)
        self.assertEqual(out, b"done\n^C\n")

    def test_interrupt_while_waiting_for_a_piped_line(self):
        p = subprocess.Popen([program("console_echo")], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, env=env_with(LANG="C.UTF-8"),
                             preexec_fn=interrupt_by_default)
        try:
            self.assertEqual(p.stdout.readline(), utf8("введите строку\n"))
            process_state.wait_until(lambda: process_state.waiting_for_keys(p.pid),
                                     "console_echo waits for a line", RUN_TIMEOUT)
            p.send_signal(signal.SIGINT)
            out, _ = p.communicate(timeout=RUN_TIMEOUT)
        finally:
            p.kill()
        self.assertEqual(p.returncode, 255)
        self.assertEqual(out, b"^C\n")

    def test_an_interrupt_ignored_at_start_stays_ignored(self):
        p = subprocess.Popen([program("console_echo")], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, env=env_with(LANG="C.UTF-8"),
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
        self.assertEqual(out, b"x\ngot:x\nq\n")


if __name__ == "__main__":
    unittest.main()
