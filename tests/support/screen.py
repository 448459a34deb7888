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
