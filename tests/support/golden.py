"""The golden transcripts (tests/golden/**/*.txt), read once for every test that uses them.

A transcript is the screen of one run as UTF-8 text:
  "# program: NAME" and "# status: N" name the program and its exit status; other "#" lines
  are comments;
  "> text" is a line the user types: its text goes to standard input, and the console echoes it,
  so it stands on the screen as it was typed; ">" alone is Enter on an empty line;
  every other line is output.
Every screen line ends with a line end: CR LF at a terminal, LF or CR LF on a pipe. In a
"Runtime error" line "?" stands for any hexadecimal digit, since the place of the error depends
on the build.
"""

import pathlib
import re

import program_runs

FOLDER = pathlib.Path(program_runs.source("tests", "golden"))


class Transcript:
    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.program = None
        self.status = None
        self.stdin = bytearray()
        self.screen = []  # every line shown, typed or written
        self.lines = []  # (typed, text) of each of them
        for line in self.path.read_text(encoding="utf-8").splitlines():
            if line.startswith("# program:"):
                self.program = line.split(":", 1)[1].strip()
            elif line.startswith("# status:"):
                self.status = int(line.split(":", 1)[1])
            elif line.startswith("#"):
                continue
            elif line.startswith(">"):
                typed = line[2:] if line.startswith("> ") else line[1:]
                self.stdin += typed.encode("utf-8") + b"\n"
                self.screen.append(typed)
                self.lines.append((True, typed))
            else:
                self.screen.append(line)
                self.lines.append((False, line))

    def typed(self, encoding="utf-8"):
        """What the user types, in the character set of the program's host."""
        return bytes(self.stdin).decode("utf-8").encode(encoding)

    def output(self, encoding="utf-8", line_end="\r\n", lines=None):
        """The screen as the program writes it (its first `lines` lines, or all)."""
        shown = self.screen if lines is None else self.screen[:lines]
        return "".join(line + line_end for line in shown).encode(encoding)

    def pattern(self, encoding="utf-8"):
        """The expected output as a regular expression over bytes, either line end."""
        parts = []
        for line in self.screen:
            text = re.escape(line.encode(encoding))
            if line.startswith("Runtime error "):
                text = text.replace(b"\\?", b"[0-9A-F]")
            parts.append(text + b"\r?\n")
        return re.compile(b"".join(parts) + b"\\Z")


def transcripts(folder=FOLDER):
    """Every transcript's path, in order."""
    return sorted(p for p in pathlib.Path(folder).glob("**/*.txt") if p.name != "CMakeLists.txt")


def of_program(name):
    """The transcript named after the program `name` (a report program's one run)."""
    return Transcript(FOLDER / f"{name}.txt")
