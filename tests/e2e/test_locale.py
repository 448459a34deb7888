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


if __name__ == "__main__":
    unittest.main()
