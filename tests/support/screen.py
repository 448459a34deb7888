"""What a terminal shows of a program's output, line by line: "\\b" steps back, CR returns to
the start of the line, a character overwrites. (The screens of whole sessions under a
pseudo-terminal are read by pyte; see the shell tests.)"""

import re

import program_runs


def screen_lines(out, encoding=None):
    """The lines of `out` as a terminal shows them, without blanks at their ends."""
    lines = []
    decoded = out.decode(encoding or program_runs.HOST.encoding)
    for raw in re.split("\r?\n", decoded):
        line, column = [], 0
        for ch in raw:
            if ch == "\b":
                column = max(column - 1, 0)
            elif ch == "\r":
                column = 0
            else:
                if column < len(line):
                    line[column] = ch
                else:
                    line.append(ch)
                column += 1
        lines.append("".join(line).rstrip(" "))
    return lines


class TerminalScreen:
    """The screen of a terminal of `rows` by `columns` that a session's output is drawn on, read
    by python3-pyte (a VT100 that, like xterm, does not wrap backwards); `lines()` draws what
    has come since the last call and gives the rows without blanks at their ends."""

    def __init__(self, rows, columns):
        import pyte  # the Debian package python3-pyte, of the interpreter the shell tests take
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.fed = 0

    def lines(self, output):
        """The rows once all of `output` (a session's output so far) is drawn."""
        self.stream.feed(output[self.fed:])
        self.fed = len(output)
        return [line.rstrip() for line in self.screen.display]

    def resize(self, rows, columns):
        """The terminal made `rows` by `columns`, as a window resized."""
        self.screen.resize(rows, columns)
