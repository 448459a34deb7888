"""The command line of the five Windows programs, as on Linux: --help and --version, and every
other argument a message on the standard error and status 2 with nothing else done. Through
pipes the texts are code page 866, the programs' own on Windows; at a console (wine's, in a tmux
pane) --help is shown in Russian whatever the console's code page."""

import os
import unittest

import program_runs
from program_runs import ANSWERS, HOST
from program_runs import SUITE as PROGRAMS
from test_console import Pane

ENCODING = HOST.encoding

VERSION = os.environ.get("CONSOLE_IO_VERSION", "")

# What --help must tell, for every program: its options, the editing keys, the exit statuses
# (2 and 4 as well), and where the full description is.
HELP_PARTS = ["--help", "--version", "Enter", "Backspace", "Ctrl-S", "Esc", "Ctrl-A", "Ctrl-D",
              "Ctrl-F", "Ctrl-C", "Коды завершения"]
STATUSES = [0, 2, 4, 106, 200, 205, 207, 255]
MORE = "Подробное описание: README.txt рядом с программой"
# A Russian user: the messages of ours in Russian, the programs' texts as ever.
RU = {**program_runs.DEFAULT_ENV, "LC_MESSAGES": "ru_RU.UTF-8"}

# arguments, and the word the message must quote
BAD = [
    (["-x"], "-x"),
    (["/?"], "/?"),
    (["--bogus"], "--bogus"),
    (["report.txt"], "report.txt"),
    (["--help=yes"], "--help=yes"),  # a known option with an argument it does not take
    (["--", "x"], "x"),
    (["-"], "-"),
    (["--version", "extra"], "extra"),
    (["--help", "--bogus"], "--bogus"),  # checked whole before anything is done
]


def run(name, args, data=b"", env=None):
    return program_runs.run_piped(name, data, env, args=args)


class Help(unittest.TestCase):
    def test_help_tells_the_program_its_keys_statuses_and_read_me(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                status, out, err = run(name, ["--help"], env=RU)
                self.assertEqual((status, err), (0, b""))
                text = out.decode(ENCODING)
                self.assertTrue(text.startswith(f"Использование: {name} "), text[:80])
                for part in HELP_PARTS:
                    self.assertIn(part, text)
                for code in STATUSES:
                    self.assertRegex(text, rf"\n +{code} ")
                self.assertTrue(text.endswith(MORE + "\n"), text[-80:])

    def test_a_unique_prefix_is_the_option(self):
        for args, same in ((["--he"], ["--help"]), (["--vers"], ["--version"]),
                           (["-h"], ["--help"])):
            with self.subTest(args=args):
                self.assertEqual(run("fft_demo", args), run("fft_demo", same))

    def test_help_at_a_console_reads_in_russian(self):
        with Pane("series_synth", ["--help"], rows=60, env={"LC_MESSAGES": "ru_RU.UTF-8"}) as pane:
            status, shown = pane.finish()
        self.assertEqual(status, 0)
        self.assertEqual(shown[0], "Использование: series_synth [ПАРАМЕТР]")
        self.assertIn("  255  прерывание клавишей Ctrl-C", shown)
        self.assertEqual(shown[-1], MORE)


class Version(unittest.TestCase):
    def test_version_names_the_program_and_the_suite(self):
        self.assertTrue(VERSION)
        for name in PROGRAMS:
            with self.subTest(program=name):
                self.assertEqual(run(name, ["--version"]),
                                 (0, f"{name} (console_io) {VERSION}\n".encode(), b""))


class UsageErrors(unittest.TestCase):
    def test_any_other_argument_is_a_message_and_status_2_and_nothing_else(self):
        for name in PROGRAMS:
            for args, word in BAD:
                with self.subTest(program=name, args=args):
                    status, out, err = run(name, args, ANSWERS[name])
                    self.assertEqual(status, 2)
                    self.assertEqual(out, b"", "nothing else done")
                    lines = err.decode(ENCODING).split("\n")
                    self.assertEqual(len(lines), 3, lines)  # two lines and the final line end
                    self.assertTrue(lines[0].startswith(f"{name}: "), lines[0])
                    self.assertIn(f"'{word}'", lines[0])
                    self.assertIn(f"{name} --help", lines[1])

    def test_the_kinds_of_mistake_are_told_apart(self):
        cases = [(["--bogus"], "неизвестный параметр '--bogus'"),
                 (["--help=yes"], "параметр не принимает аргумента: '--help=yes'"),
                 (["file"], "лишний аргумент 'file'")]
        for args, told in cases:
            with self.subTest(args=args):
                _, _, err = run("fft_demo", args, env=RU)
                self.assertEqual(err.decode(ENCODING).split("\n")[0], "fft_demo: " + told)

    def test_a_word_in_the_message_is_shown_as_typed_and_acts_on_nothing(self):
        # wine takes the words from a UTF-8 locale's bytes; Windows has them as typed.
        env = {**program_runs.DEFAULT_ENV, "LC_ALL": "C.UTF-8"}
        for word, shown in (("файл", "'файл'"), ("--опция", "'--опция'"),
                            ("--\x1b[2J\x07", "'--?[2J?'")):
            with self.subTest(word=word):
                status, _, err = run("fft_demo", [word], env=env)
                self.assertEqual(status, 2)
                self.assertNotIn(b"\x1b", err)
                self.assertIn(shown, err.decode(ENCODING).split("\n")[0])

    def test_the_end_of_options_alone_changes_nothing(self):
        for name in ("fft_demo", "series_synth"):
            with self.subTest(program=name):
                plain = run(name, [], ANSWERS[name])
                self.assertEqual(plain[0], 0)
                self.assertEqual(run(name, ["--"], ANSWERS[name]), plain)


if __name__ == "__main__":
    unittest.main()
