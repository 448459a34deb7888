"""Each way a Windows program ends, through pipes: the exit status, the message after all output
written before it, the error place, the same on every run and named by MinGW's addr2line as the
failing source line, the interrupt key (Ctrl-C, as the SIGINT that wine turns into it) while
waiting for a line and during a computation (Ctrl-Break on Windows itself), a standard output
closed early, and output that cannot be written: a message and status 4."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from emulated import (ENCODING, ERROR_LINE, INTERRUPT, OWN_GROUP, PROGRAMS, RUN_TIMEOUT, command,
                      cp866, program, run_piped, status_of)
from program_runs import source

try:
    import resource  # the Linux host's limit on the size of a file
except ImportError:  # Windows itself
    resource = None

PROMPT = cp866("введите число гармоник\r\n")

# program, standard input, status, the output in front of the message, whether there is one
EXITS = [
    ("exit_halt", b"5\n\n", 0, PROMPT + b"5\r\nN=    5\r\n\r\n", False),
    ("exit_halt", b"5\n", 0, PROMPT + b"5\r\nN=    5\r\n", False),  # the end of input ends the wait
    ("exit_malformed", b"1.5\n", 106, PROMPT + b"1.5\r\n", True),
    ("exit_malformed", cp866("д\n"), 106, PROMPT + cp866("д\r\n"), True),
    ("exit_divide", b"", 200, cp866("строка\r\nнезаконченная"), True),
    ("exit_overflow", b"", 205, cp866("строка\r\nнезаконченная"), True),
    ("exit_round", b"", 207, cp866("строка\r\nнезаконченная"), True),
    ("exit_fault", b"", 200, cp866("незаконченная"), True),
]


def failing_line(name):
    """The line of the statement marked "failing statement" in a test program's source."""
    with open(source("tests", "programs", name + ".cpp"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "// failing statement" in line:
                return number
    raise AssertionError(f"no failing statement marked in {name}.cpp")


def started(name):
    """The program `name` with pipes on all three standard handles, once it has written its
    first line: before that its control handler may not be installed yet, and wine ends a
    program that has none at the interrupt with status 0."""
    p = subprocess.Popen(command(name), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, **OWN_GROUP)
    return p, p.stdout.readline()


def ended(p):
    """Waits for `p`, its standard input still open (its end would end a wait for a line by
    itself), and gives (status, the rest of its output, its error output)."""
    try:
        p.wait(timeout=RUN_TIMEOUT)
        return status_of(p.returncode), p.stdout.read(), p.stderr.read()
    finally:
        p.kill()
        p.wait()
        for f in (p.stdin, p.stdout, p.stderr):
            f.close()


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
                    self.assertEqual(m.end(), len(out), "the message is the last line")
                else:
                    self.assertEqual(out, before)

    def test_the_place_is_the_same_on_every_run_and_names_the_failing_line(self):
        addr2line = os.environ.get("CONSOLE_TEST_ADDR2LINE")
        if not addr2line:
            self.skipTest("CONSOLE_TEST_ADDR2LINE names no addr2line")
        for name, data, _, _, message in EXITS:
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
                place = "0x" + places.pop().decode()
                named = subprocess.run([addr2line, "-f", "-i", "-e", program(name), place],
                                       capture_output=True, text=True, timeout=RUN_TIMEOUT)
                self.assertIn(f"{name}.cpp:{failing_line(name)}", named.stdout,
                              f"addr2line {place}: {named.stdout}")

    def test_interrupt_while_waiting_for_a_piped_line(self):
        p, first = started("console_echo")
        self.assertEqual(first, cp866("введите строку\r\n"))
        time.sleep(0.1)  # into its wait for a line
        p.send_signal(INTERRUPT)
        self.assertEqual(ended(p), (255, b"^C\r\n", b""))

    def test_interrupt_during_a_computation_ends_after_its_next_output(self):
        p, first = started("exit_interrupt")
        self.assertEqual(first, b"ready\r\n")
        time.sleep(0.3)  # past the check behind that output, into the second of computing
        p.send_signal(INTERRUPT)
        self.assertEqual(ended(p), (255, b"done\r\n^C\r\n", b""))


# One harmonic, three instants, and the final Enter: every prompt of a dialogue is met once.
ANSWERS = {name: b"1\n0\n1\n0\n1\n0.5\n0\n1\n\n" if name.startswith("series_synth") else b"\n"
           for name in PROGRAMS}
WRITE_ERROR = 4


def write_error_text(err, name):
    """The system's text of the error in the one line of a write error, which must be all of
    the standard error."""
    # wine itself may add a line of its own when the program's exit races its server ("wine
    # client error:..."); that is the emulator's, not the program's.
    err = re.sub(rb"wine client error:[^\n]*\n?$", b"", err)
    m = re.fullmatch(rb"(.+): write error: ([^\r\n]+)\n", err)
    if m is None or m.group(1) != name.encode():
        raise AssertionError(f"not the message of a write error: {err!r}")
    return m.group(2).decode(ENCODING)


def limited_to(size):
    """A child whose files can grow to `size` bytes: a write past it fails (EFBIG to wine)."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


# A device that is always full, a closed handle and a limit on a file's size are made by the
# Linux host for the program under wine; on Windows itself these tests are skipped.
@unittest.skipIf(os.name == "nt", "the failing outputs are made by the Linux host")
class WriteErrorsFromTheLinuxHost(unittest.TestCase):
    def test_a_full_device_at_the_first_report_line_or_prompt(self):
        texts = set()
        for name in PROGRAMS:
            with self.subTest(program=name), open("/dev/full", "wb") as full:
                p = subprocess.run(command(name), input=ANSWERS[name], stdout=full,
                                   stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
                self.assertEqual(status_of(p.returncode), WRITE_ERROR)
                texts.add(write_error_text(p.stderr, name))
        self.assertEqual(len(texts), 1, texts)  # the one error of a full disk

    def test_a_closed_standard_output(self):
        for name in ("fft_demo", "series_synth"):
            with self.subTest(program=name):
                p = subprocess.run(command(name), input=ANSWERS[name], stderr=subprocess.PIPE,
                                   timeout=RUN_TIMEOUT, preexec_fn=lambda: os.close(1))
                self.assertEqual(status_of(p.returncode), WRITE_ERROR)
                write_error_text(p.stderr, name)

    def test_the_last_line_that_does_not_fit(self):
        for name in PROGRAMS:
            rc, out, _ = run_piped(name, ANSWERS[name])
            self.assertEqual(rc, 0)
            size = len(out) - 1
            with self.subTest(program=name), tempfile.TemporaryFile() as f:
                p = subprocess.run(command(name), input=ANSWERS[name], stdout=f,
                                   stderr=subprocess.PIPE, timeout=RUN_TIMEOUT,
                                   preexec_fn=limited_to(size))
                self.assertEqual(status_of(p.returncode), WRITE_ERROR)
                write_error_text(p.stderr, name)
                f.seek(0)
                self.assertEqual(f.read(), out[:size], "all that fits is written")


class ClosedOutput(unittest.TestCase):
    def test_a_program_whose_output_has_gone_ends_quietly_with_141(self):
        if shutil.which("head") is None:
            self.skipTest("no head")
        # A million lines of output: 0 to 1 in steps of 1E-6; head takes the first.
        data = b"1\n0\n1\n0\n1\n1E-6\n0\n1\n\n"
        p = subprocess.Popen(command("series_synth"), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        head = subprocess.Popen(["head", "-1"], stdin=p.stdout, stdout=subprocess.PIPE)
        p.stdout.close()
        try:
            first, _ = head.communicate(timeout=RUN_TIMEOUT)
            try:
                p.stdin.write(data)
                p.stdin.close()
            except BrokenPipeError:  # it ended before it read all of it
                pass
            p.wait(timeout=RUN_TIMEOUT)
            err = p.stderr.read()
        finally:
            p.kill()
            p.wait()
            p.stderr.close()
        self.assertEqual(status_of(p.returncode), 141)
        self.assertEqual(first, cp866("введите число гармоник\r\n"))
        self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
