"""The terminal's character set, taken from the locale: UTF-8 for a UTF-8 locale and for one
without Cyrillic letters, an 8-bit Cyrillic set where the locale names one. Output and the
decoding of typed bytes follow the same set."""

import subprocess
import unittest

from harness import CLEAN_ENV, run_piped

TEXT = "введите строку\n"


def locale_available(name):
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    wanted = name.lower().replace("-", "").replace("_", "")
    return any(n.lower().replace("-", "").replace("_", "") == wanted for n in names)


class Locales(unittest.TestCase):
    def test_utf8_where_the_locale_is_utf8_or_has_no_cyrillic(self):
        rows = [
            ("no LANG", {}),
            ("LANG=C.UTF-8", {"LANG": "C.UTF-8"}),
            ("LC_ALL=C beats LANG", {"LC_ALL": "C", "LANG": "C.UTF-8"}),
            ("LANG=POSIX", {"LANG": "POSIX"}),
            ("a locale that is not generated", {"LANG": "xx_YY.UTF-8"}),
            ("a locale without a set named", {"LANG": "ru_RU"}),
        ]
        for name, extra in rows:
            with self.subTest(name):
                rc, out, _ = run_piped("console_echo", "дж\n".encode(), env={**CLEAN_ENV, **extra})
                self.assertEqual(rc, 0)
                self.assertEqual(out, (TEXT + "дж\ngot:дж\n").encode("utf-8"))

    def test_an_eight_bit_cyrillic_locale(self):
        for name, charset in [("ru_RU.KOI8-R", "koi8_r"), ("ru_RU.CP1251", "cp1251"),
                              ("ru_RU.ISO-8859-5", "iso8859_5")]:
            with self.subTest(name):
                if not locale_available(name):
                    self.skipTest(f"locale {name} is not generated here")
                rc, out, _ = run_piped("console_echo", "дж\n".encode(charset),
                                       env={**CLEAN_ENV, "LANG": name})
                self.assertEqual(rc, 0)
                self.assertEqual(out, (TEXT + "дж\ngot:дж\n").encode(charset))

    def test_a_locale_not_installed_still_names_its_set(self):
        # Each is a name that no locale here answers to: the set behind its dot is used.
        rows = [("LANG=xx_RU.KOI8-R", {"LANG": "xx_RU.KOI8-R"}, "koi8_r"),
                ("a modifier", {"LANG": "xx_RU.CP1251@euro"}, "cp1251"),
                ("LC_CTYPE beats LANG", {"LC_CTYPE": "xx_RU.ISO-8859-5", "LANG": "C.UTF-8"},
                 "iso8859_5"),
                ("LC_ALL beats LC_CTYPE", {"LC_ALL": "xx_RU.KOI8_R", "LC_CTYPE": "xx.CP1251"},
                 "koi8_r")]
        for name, extra, charset in rows:
            with self.subTest(name):
                rc, out, err = run_piped("console_echo", "дж\n".encode(charset),
                                         env={**CLEAN_ENV, **extra})
                self.assertEqual((rc, err), (0, b""))
                self.assertEqual(out, (TEXT + "дж\ngot:дж\n").encode(charset))

    def test_an_unknown_set_is_said_once_and_utf8_is_used(self):
        rc, out, err = run_piped("console_echo", "дж\n".encode(),
                                 env={**CLEAN_ENV, "LANG": "xx_YY.NO-SUCH-SET\x1b[2J"})
        self.assertEqual(rc, 0)
        self.assertEqual(out, (TEXT + "дж\ngot:дж\n").encode())
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertIn("'NO-SUCH-SET?[2J'", lines[0])  # the control byte shown as "?"
        self.assertTrue(lines[0].startswith("console_echo: "))


if __name__ == "__main__":
    unittest.main()
