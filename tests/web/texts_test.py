"""The page's Russian words come from the catalogue: the table the build made for the site holds,
for every key of the page, what gettext gives for it in po/ru.po (a count's form, for every
count, as gettext picks it), and a key of the page without its Russian text fails the build, at
the catalogues' own check (msgcmp) and at the making of the table."""

import gettext
import json
import os
import pathlib
import re
import shutil
import sys
import subprocess
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ["CONSOLE_IO_SOURCE_DIR"])
SITE = pathlib.Path(os.environ["CONSOLE_IO_SITE"])
LOCALE = pathlib.Path(os.environ["CONSOLE_IO_LOCALE_DIR"])
NODE = os.environ["NODE"]
MAKER = SOURCE / "cmake" / "page_texts.py"
CATALOGUE = SOURCE / "po" / "ru.po"
TEMPLATE = SOURCE / "po" / "console_io.pot"
COUNTS = range(0, 250)

# The site's tables, as the page builds them: its English keys, its Russian words, and each
# count's text in Russian.
DUMP = """
import { pathToFileURL } from "node:url";
const [site, counts] = [pathToFileURL(`${process.argv[1]}/`), JSON.parse(process.argv[2])];
const texts = await import(new URL("texts.js", site));
const russian = await import(new URL("texts_ru.js", site));
console.log(JSON.stringify({
  english: texts.ENGLISH,
  russian: russian.TEXTS,
  forms: counts.map(russian.PLURAL),
  threads: counts.map(texts.TABLES.ru.threads),
  programEnded: texts.TABLES.ru.programEnded(3),
  noSuchProgram: texts.TABLES.ru.noSuchProgram("$&x"),
}));
"""


def site_tables():
    result = subprocess.run(
        [NODE, "--input-type=module", "-e", DUMP, str(SITE), json.dumps(list(COUNTS))],
        capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def make_table(keys_mo, language_mo, output):
    return subprocess.run([sys.executable, str(MAKER), str(keys_mo), str(language_mo), str(output)],
                          capture_output=True, text=True)


class PageTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tables = site_tables()
        with open(LOCALE / "ru" / "LC_MESSAGES" / "console_io.mo", "rb") as file:
            cls.russian = gettext.GNUTranslations(file)

    def test_the_table_is_the_catalogues(self):
        english, russian = self.tables["english"], self.tables["russian"]
        keys = []
        for name, entry in english.items():
            if isinstance(entry, dict):  # a count's forms
                one, many = entry["forms"]
                keys.append(one)
                for n, form, shown in zip(COUNTS, self.tables["forms"], self.tables["threads"]):
                    wanted = self.russian.npgettext("page", one, many, n)
                    self.assertEqual(russian[one][form], wanted, (name, n))
                    self.assertEqual(shown, wanted.replace("{0}", str(n)), (name, n))
            else:
                key = entry[0] if isinstance(entry, list) else entry
                keys.append(key)
                self.assertEqual(russian[key], self.russian.pgettext("page", key), name)
        self.assertEqual(sorted(russian), sorted(keys))
        # A text given a value, and one given it quoted, as the page shows them (the value as it
        # stands, whatever its characters).
        self.assertEqual(self.tables["programEnded"], self.russian.pgettext(
            "page", "[program ended: {0}]").replace("{0}", "3"))
        self.assertEqual(self.tables["noSuchProgram"], self.russian.pgettext(
            "page", "no program {0}").replace("{0}", '"$&x"'))

    def test_a_key_without_its_russian_fails(self):
        msgfmt, msgcmp = shutil.which("msgfmt"), shutil.which("msgcmp")
        text = CATALOGUE.read_text(encoding="utf-8")
        # the key left without its Russian, how it is left so
        cases = [
            ("Stop", "untranslated"),
            ("Stop", "removed"),
            ("{0} thread", "untranslated"),
            ("{0} thread", "removed"),
            (None, None),  # the catalogue as it is: made, the site's own table
        ]
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            keys_mo = LOCALE / "en" / "LC_MESSAGES" / "console_io.mo"
            for key, how in cases:
                with self.subTest(key=key, how=how):
                    edited = text
                    if key is not None:
                        entry = re.compile(
                            r'msgctxt "page"\nmsgid ' + re.escape(json.dumps(key)) +
                            r'\n(?:msgid_plural .*\n)?(?:msgstr(?:\[\d\])? .*\n)+')
                        found = entry.search(text)
                        self.assertIsNotNone(found, key)
                        if how == "removed":
                            replacement = ""
                        else:
                            replacement = re.sub(r'(msgstr(?:\[\d\])? )".*"', r'\1""',
                                                 found.group(0))
                        edited = text[:found.start()] + replacement + text[found.end():]
                    po = folder / "ru.po"
                    po.write_text(edited, encoding="utf-8")
                    compared = subprocess.run([msgcmp, str(po), str(TEMPLATE)],
                                              capture_output=True, text=True)
                    mo = folder / "ru.mo"
                    subprocess.run([msgfmt, "--check", "-o", str(mo), str(po)], check=True)
                    output = folder / "texts_ru.js"
                    output.unlink(missing_ok=True)
                    made = make_table(keys_mo, mo, output)
                    if key is None:
                        self.assertEqual(compared.returncode, 0, compared.stderr)
                        self.assertEqual(made.returncode, 0, made.stderr)
                        self.assertEqual(output.read_bytes(),
                                         (SITE / "texts_ru.js").read_bytes())
                    else:
                        self.assertNotEqual(compared.returncode, 0)
                        self.assertNotEqual(made.returncode, 0)
                        self.assertIn(json.dumps(key), made.stderr)
                        self.assertFalse(output.exists())


if __name__ == "__main__":
    unittest.main()
