"""The page's words in one language, from the catalogues the build makes: a module for the page.

    python3 page_texts.py KEYS.mo LANGUAGE.mo OUTPUT.js

KEYS.mo is the English catalogue (every key of the template, its own text), LANGUAGE.mo the
catalogue of the language; the page's entries are those of the context "page". OUTPUT.js exports
TEXTS, each key (a count's key: its singular) with its text (a count's: its forms), and PLURAL,
the catalogue's rule picking a count's form. Fails, writing nothing, when a key of the page has no
text in the language.
"""

import json
import re
import struct
import sys

CONTEXT = b"page\x04"


def entries(path):
    """The entries of a compiled catalogue: {msgid (with its context and plural): msgstr}."""
    with open(path, "rb") as file:
        data = file.read()
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    if struct.unpack(order + "I", data[:4])[0] != 0x950412DE:
        raise SystemExit(f"{path}: not a compiled catalogue")
    count, keys, texts = struct.unpack(order + "3I", data[8:20])

    def string(table, index):
        length, offset = struct.unpack(order + "2I", data[table + 8 * index:table + 8 * index + 8])
        return data[offset:offset + length]

    return {string(keys, i): string(texts, i) for i in range(count)}


def plural_rule(header):
    """The header's plural expression, checked to be arithmetic on n, as JavaScript."""
    found = re.search(rb"^Plural-Forms:.*?plural=([^;\n]*);?", header, re.MULTILINE)
    expression = found.group(1).decode() if found else "n != 1"
    if not re.fullmatch(r"[n0-9%=!<>&|?:() ]+", expression):
        raise SystemExit(f"the plural rule is not arithmetic on n: {expression}")
    return expression


def main(keys_mo, language_mo, output):
    keys = entries(keys_mo)
    language = entries(language_mo)
    texts = {}
    missing = []
    for key in keys:
        if not key.startswith(CONTEXT):
            continue
        forms = language.get(key)
        singular = key[len(CONTEXT):].split(b"\0")[0].decode()
        if forms is None:
            missing.append(singular)
        elif b"\0" in key:
            texts[singular] = [form.decode() for form in forms.split(b"\0")]
        else:
            texts[singular] = forms.decode()
    if missing:
        raise SystemExit(f"{language_mo}: no text for the page's " +
                         ", ".join(json.dumps(m, ensure_ascii=False) for m in sorted(missing)))
    rule = plural_rule(language.get(b"", b""))
    with open(output, "w", encoding="utf-8") as file:
        file.write("// Made by the build from the catalogue: the page's words in one language.\n")
        file.write(f"export const PLURAL = (n) => Number({rule});\n")
        file.write("export const TEXTS = ")
        json.dump(texts, file, ensure_ascii=False, indent=2, sort_keys=True)
        file.write(";\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
