"""The command line of the five programs: --help and --version, and every other argument a
usage error that does nothing else. With no arguments the golden transcripts hold."""

import os
import re
import unittest

from program_runs import source
from shell_support import ANSWERS, ENV, PROGRAMS, run

VERSION = os.environ.get("CONSOLE_IO_VERSION", "")

# What --help must tell, for every program.
HELP_PARTS = ["--help", "--version", "--plot=ФАЙЛ", "--csv=ФАЙЛ", ".svg", "gnuplot-nox", "Enter",
              "Backspace", "Ctrl-S", "Esc", "Ctrl-A", "Ctrl-D", "Ctrl-F", "Ctrl-C",
              "Коды завершения"]
STATUSES = [0, 2, 3, 4, 106, 200, 205, 207, 255]
# A Russian user (the locale need not be installed): --help in Russian, as the manual pages are.
RU = {**ENV, "LANG": "ru_RU.UTF-8"}



def shared(name):
    """A part of the texts every program shares, as man/shared holds it."""
    with open(source("man", "shared", name), encoding="utf-8") as f:
        return f.read()


def help_keys(text):
    """The keys of --help's table of editing keys: each row's names before its gap."""
    rows = re.findall(r"^  (\S.*?)  +\S", text, re.M)
    return {key for row in rows for key in row.split(", ")}


def page_keys(roff):
    """The keys of a manual page's list: the bold names that begin each .TP entry."""
    keys = set()
    for line in re.findall(r"^\.TP[^\n]*\n\.BR? ([^\n]*)", roff, re.M):
        keys.update(k.replace("\\-", "-") for k in re.split(r' *", " *', line.strip('"')))
    return keys


# arguments, and the word the message must quote
BAD = [
    (["-x"], "-x"),
    (["-hx"], "-hx"),
    (["--bogus"], "--bogus"),
    (["report.txt"], "report.txt"),
    (["--help=yes"], "--help=yes"),
    (["--", "x"], "x"),
    (["-"], "-"),
    (["--version", "extra"], "extra"),
    (["--help", "--bogus"], "--bogus"),  # checked whole before anything is done
    (["report.txt", "--bogus"], "report.txt"),  # the options end at the first other word
    (["--plot="], ""),  # an empty file name
    (["--csv", ""], ""),
]


class Help(unittest.TestCase):
    def test_help_tells_the_program_its_keys_statuses_and_manual_page(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                p = run(name, ["--help"], env=RU)
                self.assertEqual(p.returncode, 0)
                self.assertEqual(p.stderr, b"")
                text = p.stdout.decode("utf-8")
                self.assertTrue(text.startswith(f"Использование: {name} "), text[:80])
                for part in HELP_PARTS:
                    self.assertIn(part, text)
                for status in STATUSES:
                    self.assertRegex(text, rf"\n +{status} ")
                self.assertTrue(text.endswith(f"man {name}\n"), text[-80:])
                self.assertNotIn("\r", text)

    def test_help_holds_the_shared_texts_as_the_manual_pages_sources_have_them(self):
        # Russian from the manual pages' own parts, English from their English peers.
        for env, folder in ((RU, "help"), ({**ENV, "LANG": "en_US.UTF-8"}, "help/en")):
            common = "\n" + shared(f"{folder}/keys.txt") + "\n" + shared(f"{folder}/statuses.txt")
            # whether the program writes files, and what its statuses and notes are then
            kinds = {True: shared(f"{folder}/file-statuses.txt") +
                     shared(f"{folder}/run-statuses.txt") + shared(f"{folder}/about-files.txt"),
                     False: shared(f"{folder}/output-status.txt") +
                     shared(f"{folder}/run-statuses.txt")}
            for name in PROGRAMS:
                with self.subTest(program=name, folder=folder):
                    text = run(name, ["--help"], env=env).stdout.decode("utf-8")
                    self.assertIn(common + kinds["--plot=" in text] + "\n", text)

    def test_help_and_the_manual_pages_tell_the_same_keys_and_statuses(self):
        keys = shared("help/keys.txt")
        console, interrupt = shared("console.roff"), shared("interrupt.roff")
        # The page tells the interrupt key in a section of its own.
        self.assertEqual(help_keys(keys),
                         page_keys(console.split("The editing keys are:")[1]) |
                         {interrupt.split("\n")[1].split(",")[0].replace("\\-", "-")})
        shown = re.findall(r"^  (\d+) ", shared("help/statuses.txt") +
                           shared("help/file-statuses.txt") + shared("help/run-statuses.txt"),
                           re.M)
        listed = re.findall(r"^\.TP[^\n]*\n\.B (\d+)$", shared("exit-status.roff"), re.M)
        self.assertEqual(shown, listed)
        self.assertEqual(re.findall(r"до (\d+) символов", keys),
                         re.findall(r"at most (\d+) characters", console))

    def test_help_and_the_manual_pages_tell_the_same_options(self):
        # the page's entries: the names of each .TP entry, '-h' and '--help' alike
        page = {name.replace("\\-", "-") for line in
                re.findall(r"^\.TP\n\.B[IR]? ([^\n]*)", shared("options.roff"), re.M)
                for name in re.findall(r"\\-[\\a-z-]+", line)}
        for name in PROGRAMS:
            with self.subTest(program=name):
                text = run(name, ["--help"], env=RU).stdout.decode("utf-8")
                table = text.split("Параметры:\n")[1].split("\n\n")[0]
                shown = set(re.findall(r"^  (-[a-z]), --([a-z]+)|^  --([a-z]+)", table, re.M))
                self.assertEqual({("--" + n) for row in shown for n in row[1:] if n} |
                                 {row[0] for row in shown if row[0]}, page)

    def test_the_readme_tables_list_the_keys_and_statuses_of_the_sources(self):
        with open(source("README.md"), encoding="utf-8") as f:
            readme = f.read()

        def first_cells(heading):
            section = readme.split(heading + "\n")[1].split("\n#")[0]
            return [row.split("|")[1].strip() for row in re.findall(r"^\|.*$", section, re.M)]

        # the keys that do something: the rows before the last, which lists the ignored ones
        keys = {k for cell in first_cells("### Editing keys")[2:-1] for k in cell.split(", ")}
        self.assertEqual(keys, help_keys(shared("help/keys.txt")))
        self.assertEqual(re.findall(r"A line holds at most (\d+) characters", readme),
                         re.findall(r"до (\d+) символов", shared("help/keys.txt")))
        statuses = [c for c in first_cells("## Exit statuses and the error place") if c.isdigit()]
        self.assertEqual(statuses,
                         re.findall(r"^\.TP[^\n]*\n\.B (\d+)$", shared("exit-status.roff"), re.M))

    def test_a_unique_prefix_or_the_letter_is_the_option(self):
        for args, same in ((["--he"], ["--help"]), (["--vers"], ["--version"]),
                           (["-h"], ["--help"])):
            with self.subTest(args=args):
                self.assertEqual(run("fft_demo", args).stdout, run("fft_demo", same).stdout)

    def test_help_in_the_c_character_set_is_utf8_as_the_console_writes(self):
        utf8 = run("series_synth", ["--help"], env=RU).stdout
        c = run("series_synth", ["--help"],
                env={"PATH": ENV["PATH"], "LC_CTYPE": "C", "LC_MESSAGES": "ru_RU.UTF-8"}).stdout
        self.assertEqual(c, utf8)

    def test_help_in_an_eight_bit_cyrillic_locale(self):
        # Whether or not the locale is installed here, its name tells the set.
        p = run("fft_demo", ["--help"], env={**ENV, "LC_ALL": "ru_RU.KOI8-R"})
        self.assertEqual(p.stdout.decode("koi8_r"), run("fft_demo", ["--help"], env=RU).stdout.decode())


class Version(unittest.TestCase):
    def test_version_names_the_program_and_the_suite(self):
        self.assertTrue(VERSION)
        for name in PROGRAMS:
            with self.subTest(program=name):
                p = run(name, ["--version"])
                self.assertEqual((p.returncode, p.stderr), (0, b""))
                self.assertEqual(p.stdout, f"{name} (console_io) {VERSION}\n".encode())


class UsageErrors(unittest.TestCase):
    def test_any_other_argument_is_a_message_and_status_2_and_nothing_else(self):
        for name in PROGRAMS:
            for args, word in BAD:
                with self.subTest(program=name, args=args):
                    p = run(name, args, ANSWERS[name])
                    self.assertEqual(p.returncode, 2)
                    self.assertEqual(p.stdout, b"", "nothing else done")
                    lines = p.stderr.decode("utf-8").split("\n")
                    self.assertEqual(len(lines), 3, lines)  # two lines and the final line end
                    self.assertTrue(lines[0].startswith(f"{name}: "), lines[0])
                    self.assertIn(f"'{word}'", lines[0])
                    self.assertIn(f"{name} --help", lines[1])

    def test_a_control_character_in_an_argument_does_not_reach_the_terminal(self):
        rows = [(["--\x1b[2J\x07"], b"'--?[2J?'"), (["x\x7fy"], b"'x?y'"),
                (["--csv", "/no-such-folder/\x7f\x1b]0;t\x07.csv"], None),
                (["--csv", "/no-such-\x1b[2J-folder\x07/x.csv"], b"'/no-such-?[2J-folder?'")]
        for args, shown in rows:
            with self.subTest(args=args):
                p = run("fft_demo", args, b"\n")
                if shown is not None:
                    self.assertEqual(p.returncode, 2 if args[0] != "--csv" else 4)
                    self.assertIn(shown, p.stderr)
                for byte in b"\x1b\x07\x7f":
                    self.assertNotIn(byte, p.stderr)

    def test_the_end_of_options_alone_changes_nothing(self):
        for name in ("fft_demo", "series_synth"):
            with self.subTest(program=name):
                plain = run(name, [], ANSWERS[name])
                ended = run(name, ["--"], ANSWERS[name])
                self.assertEqual((ended.returncode, ended.stdout), (0, plain.stdout))


if __name__ == "__main__":
    unittest.main()
