"""Our messages in the user's language: usage errors, --help, the errors of files and plot_run's
messages, in Russian where the locale of messages is Russian and in English otherwise, whether
or not that locale is installed here, and in the terminal's character set, at a pipe and at a
terminal. What is expected is read from the build's catalogues (Python's own reader of .mo
files) and from the C library's texts of errors; the programs' own dialogue stays as it is."""

import errno
import gettext
import os
import unittest

from program_runs import CLEAN_ENV, program, source
from pty_session import PtySession
from shell_support import ANSWERS, run

NO_FOLDER = "/no-such-folder-here/run.csv"

# the environment's variables of language, the language meant, Python's codec of the set
CASES = [
    ({"LANG": "ru_RU.UTF-8"}, "ru", "utf-8"),
    ({"LANG": "ru_RU.KOI8-R"}, "ru", "koi8_r"),  # installed here or not: the name tells
    ({"LANG": "ru_RU.CP1251"}, "ru", "cp1251"),
    ({"LANG": "ru_RU.CP866"}, "ru", "cp866"),
    ({"LC_MESSAGES": "ru_RU.UTF-8", "LANG": "en_US.UTF-8"}, "ru", "utf-8"),
    ({"LC_ALL": "en_US.UTF-8", "LC_MESSAGES": "ru_RU.UTF-8"}, "en", "utf-8"),
    ({"LANG": "en_US.UTF-8"}, "en", "utf-8"),
    ({"LANG": "de_DE.UTF-8"}, "en", "utf-8"),  # no catalogue of its own
    ({"LC_ALL": "C"}, "en", "utf-8"),
    ({}, "en", "utf-8"),
    # LANGUAGE as GNU programs take it: before the locale, except in the C locale.
    ({"LANG": "en_US.UTF-8", "LANGUAGE": "ru"}, "ru", "utf-8"),
    ({"LANG": "ru_RU.UTF-8", "LANGUAGE": "fr:en:ru"}, "en", "utf-8"),
    ({"LC_ALL": "C", "LANGUAGE": "ru"}, "en", "utf-8"),
]


def catalogue(language):
    """The build's catalogue of `language`, found as the programs find it: beside them."""
    folder = os.path.join(os.path.dirname(program("series_synth")), "..", "share", "locale")
    return gettext.translation("console_io", folder, languages=[language])


def system_error(code, language):
    """The C library's text of an error in `language`, as gettext gives it."""
    text = os.strerror(code)
    if language == "ru":
        try:
            return gettext.translation("libc", languages=["ru"]).gettext(text)
        except OSError:  # no Russian texts of the C library here: glibc writes English
            pass
    return text


def expected(kind, language):
    """What each kind of message writes (stream, text), from the catalogue."""
    t = catalogue(language).gettext
    hint = t("More: {} --help")
    if kind == "usage":
        return "stderr", (f"series_synth: {t('unknown option')} '--bogus'\n"
                          f"{hint.format('series_synth')}\n")
    if kind == "file":
        why = (t("cannot write {}: no folder {}:").format(f"'{NO_FOLDER}'",
                                                     f"'{os.path.dirname(NO_FOLDER)}'")
               + " " + system_error(errno.ENOENT, language))
        return "stderr", f"series_synth: {t('the CSV: {}').format(why)}\n"
    if kind == "plot_run usage":
        return "stderr", (f"plot_run: {t('unknown option {}').format(repr('--bogus'))}\n"
                          f"{hint.format('plot_run')}\n")
    if kind == "plot_run input":
        none = t("not a transcript of fft_demo, pulse_harmonics, sampled_spectrum, series_synth "
                 "or series_synth_phase")
        return "stderr", f"plot_run: {t('standard input')}: {t('empty, so {}').format(none)}\n"
    raise ValueError(kind)


# what is run: the program, its arguments, its input
RUNS = {
    "usage": ("series_synth", ["--bogus"], b""),
    "file": ("series_synth", ["--csv", NO_FOLDER], ANSWERS["series_synth"]),
    "plot_run usage": ("plot_run", ["--bogus"], b""),
    "plot_run input": ("plot_run", ["--csv", "-"], b""),
}


def help_parts(language):
    """The parts --help must hold: the shared texts of the manual pages' sources in the
    language, and the lines the catalogue gives."""
    t = catalogue(language).gettext
    folder = source("man", "shared", "help", *([] if language == "ru" else ["en"]))
    parts = []
    for name in ("keys", "statuses", "file-statuses", "run-statuses", "about-files"):
        with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as f:
            parts.append(f.read())
    return (f"{t('Usage:')} fft_demo [{t('OPTION')}]\n\n", parts,
            f"{t('In full: man')} fft_demo\n")


class Languages(unittest.TestCase):
    def test_each_message_in_the_users_language_and_set_at_a_pipe(self):
        for variables, language, codec in CASES:
            env = {**CLEAN_ENV, "TERM": "xterm", **variables}
            for kind, (name, args, data) in RUNS.items():
                with self.subTest(env=variables, message=kind):
                    p = run(name, args, data, env=env)
                    self.assertEqual(p.returncode, 2 if "usage" in kind else
                                     1 if kind == "plot_run input" else 4)
                    stream, text = expected(kind, language)
                    self.assertEqual(getattr(p, stream), text.encode(codec))
                    self.assertEqual(p.stdout, b"")

    def test_each_message_in_the_users_language_and_set_at_a_terminal(self):
        for variables, language, codec in CASES:
            env = {**CLEAN_ENV, "TERM": "xterm", **variables}
            for kind, (name, args, _) in RUNS.items():
                if kind == "plot_run input":
                    continue  # it reads a transcript, never a terminal
                with self.subTest(env=variables, message=kind):
                    with PtySession(program(name), env=env, args=args) as session:
                        status = session.finish()
                        shown = session.output.replace(b"\r\n", b"\n")
                    self.assertEqual(status, 2 if "usage" in kind else 4)
                    self.assertEqual(shown, expected(kind, language)[1].encode(codec))

    def test_help_in_the_users_language_and_set(self):
        for variables, language, codec in CASES:
            env = {**CLEAN_ENV, "TERM": "xterm", **variables}
            with self.subTest(env=variables):
                p = run("fft_demo", ["--help"], env=env)
                self.assertEqual((p.returncode, p.stderr), (0, b""))
                text = p.stdout.decode(codec)
                head, parts, tail = help_parts(language)
                self.assertTrue(text.startswith(head), text[:80])
                for part in parts:
                    self.assertIn(part, text)
                self.assertTrue(text.endswith(tail), text[-80:])

    def test_the_catalogues_join_the_english_and_russian_help_sources(self):
        # The Russian catalogue's text of each English part is the Russian part itself.
        english, russian = help_parts("en")[1], help_parts("ru")[1]
        t = catalogue("ru").gettext
        for en, ru in zip(english, russian):
            self.assertEqual(t(en), ru)
            self.assertEqual(catalogue("en").gettext(en), en)

    def test_the_programs_own_dialogue_is_the_same_in_every_language(self):
        for variables, _, codec in CASES:
            if codec != "utf-8":
                continue
            with self.subTest(env=variables):
                p = run("series_synth", [], ANSWERS["series_synth"],
                        env={**CLEAN_ENV, "TERM": "xterm", **variables})
                reference = run("series_synth", [], ANSWERS["series_synth"])
                self.assertEqual((p.returncode, p.stdout), (0, reference.stdout))


if __name__ == "__main__":
    unittest.main()
