"""Our messages in the user's language on Windows, from the Russian catalogue built into the
programs: chosen by LC_ALL / LC_MESSAGES / LANG (and LANGUAGE) as on Linux, always in code page
866 through a pipe. What is expected is read from the build's catalogues."""

import gettext
import os
import unittest

import program_runs
from program_runs import HOST, program

ENCODING = HOST.encoding

# the variables of language, the language meant
CASES = [
    ({"LC_MESSAGES": "ru_RU.UTF-8"}, "ru"),
    ({"LC_ALL": "ru_RU.KOI8-R"}, "ru"),
    ({"LC_MESSAGES": "en_US.UTF-8"}, "en"),
    ({"LC_ALL": "C"}, "en"),
    ({"LC_MESSAGES": "en_US.UTF-8", "LANGUAGE": "ru"}, "ru"),
    ({"LC_MESSAGES": "ru_RU.UTF-8", "LANGUAGE": "en"}, "en"),
]


def catalogue(language):
    folder = os.path.join(os.path.dirname(program("series_synth")), "..", "share", "locale")
    return gettext.translation("console_io", folder, languages=[language])


class Languages(unittest.TestCase):
    def test_a_usage_error_and_help_in_the_users_language(self):
        for variables, language in CASES:
            env = {**program_runs.DEFAULT_ENV, **variables}
            t = catalogue(language).gettext
            with self.subTest(env=variables):
                p = program_runs.run_piped("series_synth", b"", env, args=["--bogus"])
                self.assertEqual((p.status, p.stdout), (2, b""))
                told = (f"series_synth: {t('unknown option')} '--bogus'\n"
                        f"{t('More: {} --help').format('series_synth')}\n")
                self.assertEqual(p.stderr.replace(b"\r\n", b"\n"), told.encode(ENCODING))
                p = program_runs.run_piped("fft_demo", b"", env, args=["--help"])
                self.assertEqual((p.status, p.stderr), (0, b""))
                text = p.stdout.decode(ENCODING).replace("\r\n", "\n")
                self.assertTrue(text.startswith(f"{t('Usage:')} fft_demo [{t('OPTION')}]\n"),
                                text[:80])
                self.assertTrue(text.endswith(t("In full: README.txt beside the program") + "\n"),
                                text[-80:])


if __name__ == "__main__":
    unittest.main()
