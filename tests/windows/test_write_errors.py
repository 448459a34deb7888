"""Output that a Windows program cannot write: one line on the standard error, the system's text
of the error, and status 4. A device that is always full, a closed handle and a limit on a
file's size are made by the Linux host for the program under wine (the ways out through pipes
and the interrupt are the Linux tests', run on the Windows host as well)."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

import program_runs
from program_runs import ANSWERS, HOST, RUN_TIMEOUT, SUITE

try:
    import resource  # the Linux host's limit on the size of a file
except ImportError:  # Windows itself
    resource = None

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
    return HOST.decode(m.group(2))


def limited_to(size):
    """A child whose files can grow to `size` bytes: a write past it fails (EFBIG to wine)."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def run(name, **options):
    p = subprocess.run(HOST.command(name), input=ANSWERS[name], stderr=subprocess.PIPE,
                       env=program_runs.DEFAULT_ENV, timeout=RUN_TIMEOUT, **options)
    return HOST.status(p.returncode), p.stderr


@unittest.skipIf(os.name == "nt", "the failing outputs are made by the Linux host")
class WriteErrorsFromTheLinuxHost(unittest.TestCase):
    def test_a_full_device_at_the_first_report_line_or_prompt(self):
        texts = set()
        for name in SUITE:
            with self.subTest(program=name), open("/dev/full", "wb") as full:
                status, err = run(name, stdout=full)
                self.assertEqual(status, WRITE_ERROR)
                texts.add(write_error_text(err, name))
        self.assertEqual(len(texts), 1, texts)  # the one error of a full disk

    def test_a_closed_standard_output(self):
        for name in ("fft_demo", "series_synth"):
            with self.subTest(program=name):
                status, err = run(name, preexec_fn=lambda: os.close(1))
                self.assertEqual(status, WRITE_ERROR)
                write_error_text(err, name)

    def test_the_last_line_that_does_not_fit(self):
        for name in SUITE:
            whole = program_runs.run_piped(name, ANSWERS[name])
            self.assertEqual(whole.status, 0)
            size = len(whole.stdout) - 1
            with self.subTest(program=name), tempfile.TemporaryFile() as f:
                status, err = run(name, stdout=f, preexec_fn=limited_to(size))
                self.assertEqual(status, WRITE_ERROR)
                write_error_text(err, name)
                f.seek(0)
                self.assertEqual(f.read(), whole.stdout[:size], "all that fits is written")


if __name__ == "__main__":
    unittest.main()
