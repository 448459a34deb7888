"""The Windows programs at a console: run in a tmux pane of 80 by 25 (under wine, whose console
takes its keys from the pane and draws its screen there), driven with send-keys and read with
capture-pane, so that what is compared is the screen the user sees. wine redraws its screen with
sequences of its own, so the raw bytes are not comparable with a Linux run; the screen is.

Each case is a fresh pane: the typed keys and the screen lines they must leave, the exit status,
and the terminal settings of the pane afterwards, which must be those it had before."""

import itertools
import os
import shlex
import subprocess
import tempfile
import time
import unittest

import process_state
from program_runs import HOST, RUN_TIMEOUT, run_piped

TMUX = os.environ.get("CONSOLE_TEST_TMUX")
WIDTH = 80
sessions = itertools.count()


class Pane:
    """A program in a tmux pane of its own server; the pane stays after the program ends and
    shows "rc=N", its status."""

    def __init__(self, name, args=(), columns=WIDTH, rows=25, env=None, output=None):
        """`env`: variables for the program besides LANG; `output`: a file the program's
        standard output goes to, instead of the console."""
        if not TMUX:
            raise unittest.SkipTest("CONSOLE_TEST_TMUX names no tmux")
        self.socket = f"console-io-test-{os.getpid()}-{next(sessions)}"
        self.folder = tempfile.TemporaryDirectory()
        before, after, go = (os.path.join(self.folder.name, f) for f in ("before", "after", "go"))
        os.mkfifo(go)
        command = shlex.join(HOST.command(name, args))
        if output is not None:
            command += " > " + shlex.quote(output)
        # The settings afterwards are read once finish() has seen wine's console let go of the
        # terminal (it tells the shell through the fifo "go").
        line = (f"stty -g > {before}; {command}; echo \"rc=$?\"; "
                f"read -r _ < {go}; stty -g > {after}; exec sleep {RUN_TIMEOUT * 2}")
        self.before, self.after, self.go = before, after, go
        self.released = False
        variables = [f"{k}={v}" for k, v in {"LANG": "C.UTF-8", **(env or {})}.items()]
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows),
                  *[word for v in variables for word in ("-e", v)], line)
        self.terminal = os.stat(self.tmux("display-message", "-p", "#{pane_tty}").strip()).st_rdev

    def tmux(self, *args):
        return subprocess.run([TMUX, "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=True,
                              timeout=RUN_TIMEOUT).stdout

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def screen(self):
        """The pane's rows, without blanks at their ends and without the empty rows below the
        last."""
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_for(self, line=None, screen=None):
        """Waits until the screen shows `line`, or is `screen`; gives the screen."""
        deadline = time.monotonic() + RUN_TIMEOUT
        while True:
            shown = self.screen()
            if (line is not None and line in shown) or (screen is not None and shown == screen):
                return shown
            if time.monotonic() > deadline:
                wanted = line if line is not None else "\n".join(screen)
                raise AssertionError(f"never came:\n{wanted}\nthe screen:\n" + "\n".join(shown))
            time.sleep(0.05)

    def console_hosts(self):
        """The live processes of wine's console (conhost.exe) on the pane's terminal. The
        program's end does not wait for its console: that sets the terminal back as it found it
        when it ends itself, a moment later."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    command, fields = f.read().split(" (", 1)[1].rsplit(") ", 1)
            except (OSError, IndexError, ValueError):
                continue
            fields = fields.split()
            if command == "conhost.exe" and fields[0] != "Z" and int(fields[4]) == self.terminal:
                found.append(int(pid))
        return found

    def finish(self):
        """Waits for the program's end; gives its status and the screen above "rc=N"."""
        deadline = time.monotonic() + RUN_TIMEOUT
        while True:
            shown = self.screen()
            ends = [i for i, line in enumerate(shown) if line.startswith("rc=")]
            if ends and not self.released:
                process_state.wait_until(lambda: not self.console_hosts(),
                                         "wine's console has ended", RUN_TIMEOUT)
                with open(self.go, "w") as f:
                    f.write("\n")
                self.released = True
            if ends and os.path.exists(self.after) and os.path.getsize(self.after) > 0:
                return int(shown[ends[-1]][3:]), shown[:ends[-1]]
            if time.monotonic() > deadline:
                raise AssertionError("the program never ended; the screen:\n" + "\n".join(shown))
            time.sleep(0.05)

    def terminal_settings(self):
        with open(self.before) as b, open(self.after) as a:
            return b.read(), a.read()

    def close(self):
        subprocess.run([TMUX, "-L", self.socket, "kill-server"], capture_output=True,
                       timeout=RUN_TIMEOUT)
        self.folder.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


PROMPT = "введите строку"


def rows(lines, columns=WIDTH):
    """Lines as the console shows them, wrapped at its right edge."""
    out = []
    for line in lines:
        out += [line[i:i + columns] for i in range(0, max(len(line), 1), columns)]
    return out


# Keys as tmux names them ("text" is typed as it stands, [names] are keys, ("screen", lines)
# waits until the lines below the prompt are those), and the lines that console_echo leaves on
# the screen after its prompt: each line as echoed, then "got:" and what the line editor handed
# over. A key typed right behind Esc would reach the console as Alt with that key, as from any
# terminal, so the Esc row waits for the Esc to take effect.
EDITING = [
    ("typed text", ["abc", ["Enter"]], ["abc", "got:abc"]),
    ("Backspace", ["12", ["BSpace"], "3", ["Enter"]], ["13", "got:13"]),
    ("Backspace on an empty line", [["BSpace", "BSpace"], "a", ["Enter"]], ["a", "got:a"]),
    ("Ctrl-S erases one", ["ab", ["C-s"], "c", ["Enter"]], ["ac", "got:ac"]),
    ("Esc erases the line",
     ["xyz", ("screen", ["xyz"]), ["Escape"], ("screen", []), "w", ["Enter"]], ["w", "got:w"]),
    ("Ctrl-A erases the line", ["xyz", ["C-a"], "v", ["Enter"]], ["v", "got:v"]),
    ("Ctrl-F takes the last line again",
     ["hello", ["Enter"], ["C-f"], ["Enter"]], ["hello", "got:hello", "hello", "got:hello"]),
    ("Ctrl-D takes one character again",
     ["hello", ["Enter"], ["C-d", "C-d"], ["Enter"]], ["hello", "got:hello", "he", "got:he"]),
    ("Cyrillic letters", ["дЁя", ["Enter"]], ["дЁя", "got:дЁя"]),
    ("function, cursor, Alt keys and Ctrl-Z ignored",
     [["F5", "Up", "Home", "M-x", "C-z"], "z", ["Enter"]], ["z", "got:z"]),
    ("126 characters at most", ["7" * 130, ["Enter"]], ["7" * 126, "got:" + "7" * 126]),
]


class Editing(unittest.TestCase):
    def test_editing_keys_leave_the_screen_they_should(self):
        for case, keys, lines in EDITING:
            with self.subTest(case=case), Pane("console_echo") as pane:
                pane.wait_for(PROMPT)
                for k in keys:
                    if isinstance(k, str):
                        pane.type(k)
                    elif isinstance(k, tuple):
                        pane.wait_for(screen=[PROMPT, *rows(k[1])])
                    else:
                        pane.keys(*k)
                pane.wait_for(screen=[PROMPT, *rows(lines)])
                pane.type("q")
                pane.keys("Enter")
                status, shown = pane.finish()
                self.assertEqual(shown, [PROMPT, *rows(lines), "q"])
                self.assertEqual(status, 0)
                before, after = pane.terminal_settings()
                self.assertEqual(after, before, "the terminal is left as it was found")

    def test_ctrl_c_at_a_prompt_ends_with_255(self):
        with Pane("console_echo") as pane:
            pane.wait_for(PROMPT)
            pane.type("abc")
            pane.wait_for("abc")
            pane.keys("C-c")
            status, shown = pane.finish()
            self.assertEqual(status, 255)
            self.assertEqual(shown, [PROMPT, "abc^C"])
            before, after = pane.terminal_settings()
            self.assertEqual(after, before)


    def test_ctrl_c_during_a_computation_ends_after_its_next_output(self):
        with Pane("exit_interrupt") as pane:
            pane.wait_for("ready")  # then a second of computing
            pane.keys("C-c")
            status, shown = pane.finish()
            self.assertEqual(status, 255)
            # wine's console echoes "^C" itself where the cursor stands when the key comes
            # during output; the program's own "^C" follows the output in progress.
            self.assertIn(shown, (["ready", "done", "^C"], ["ready", "^Cdone", "^C"]))


ALPHABET = "абвгдежзийклмнопрстуфхцчшщъыьэюяabcdefghijklmnopqrstuvwxyz0123456789"

# The console's width, characters typed, erasures (Backspace each, or Esc for the whole line).
# A Windows console wraps as soon as the last column of a row is written.
ERASING = [
    (80, 90, 15),   # back across the wrap, the first row partly
    (80, 80, 1),    # the last character of a full row, the cursor already on the next
    (80, 81, 2),    # the first of the second row, then the last of the first
    (80, 126, 126),
    (20, 45, 27),   # across two wraps
    (20, 40, 21),
    (20, 60, "Esc"),
]


class Wrapping(unittest.TestCase):
    def test_erasing_across_a_wrap_leaves_the_screen_showing_the_line(self):
        for columns, typed, erasures in ERASING:
            with self.subTest(columns=columns, typed=typed, erasures=erasures), \
                    Pane("console_echo", columns=columns) as pane:
                pane.wait_for(PROMPT)
                line = "".join(ALPHABET[i % len(ALPHABET)] for i in range(typed))
                pane.type(line)
                pane.wait_for(screen=[PROMPT, *rows([line], columns)])
                if erasures == "Esc":
                    pane.keys("Escape")
                    line = ""
                    pane.wait_for(screen=[PROMPT])
                else:
                    pane.keys(*["BSpace"] * erasures)
                    line = line[:typed - erasures]
                    pane.wait_for(screen=[PROMPT, *rows([line], columns)] if line else [PROMPT])
                pane.type("Z")  # goes where the cursor stands
                line += "Z"
                pane.wait_for(screen=[PROMPT, *rows([line], columns)])
                pane.keys("Enter")
                pane.type("q")
                pane.keys("Enter")
                status, shown = pane.finish()
                self.assertEqual(status, 0)
                self.assertIn("got:" + line, "".join(shown))


# The prompts of a synthesis and the answers typed at them.
SYNTHESIS = [("введите число гармоник", "1"), ("введите A0", "0"), ("введите A1", "1"),
             ("введите B1", "0"), ("введите частоту F", "1"),
             ("введите шаг выдачи сигнала по времени DT", "0.25"),
             ("введите начальное время T0", "0"), ("введите максимальное время TM", "0.5")]


class Programs(unittest.TestCase):
    def test_a_synthesis_typed_at_the_console(self):
        # With the output at the console, and in a file (`series_synth > out.txt` in cmd): the
        # console shows the dialogue alike, and the file gets what a pipe would.
        for to_a_file in (False, True):
            with self.subTest(to_a_file=to_a_file), tempfile.TemporaryDirectory() as folder:
                out = os.path.join(folder, "out.txt") if to_a_file else None
                with Pane("series_synth", output=out) as pane:
                    for prompt, answer in SYNTHESIS:
                        pane.wait_for(prompt)
                        pane.type(answer)
                        pane.keys("Enter")
                    pane.wait_for("Y(0.500)= -1.00000")
                    pane.keys("Enter")
                    status, shown = pane.finish()
                    self.assertEqual(status, 0)
                    expected = [line for pair in SYNTHESIS for line in pair]
                    expected += ["Y(0.000)=  1.00000", "Y(0.250)=  0.00000",
                                 "Y(0.500)= -1.00000", ""]
                    self.assertEqual(shown, expected)
                    before, after = pane.terminal_settings()
                    self.assertEqual(after, before)
                if to_a_file:
                    typed = "".join(answer + "\n" for _, answer in SYNTHESIS) + "\n"
                    through_a_pipe = run_piped("series_synth", typed.encode()).stdout
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), through_a_pipe)

    def test_run_time_errors_at_the_console(self):
        # program, keys, status, the screen, its last line given up to the error's place
        cases = [
            ("exit_malformed", "1.5", 106, ["введите число гармоник", "1.5"],
             "Runtime error 106 at "),
            ("exit_divide", None, 200, ["строка"], "незаконченнаяRuntime error 200 at "),
            ("exit_overflow", None, 205, ["строка"], "незаконченнаяRuntime error 205 at "),
        ]
        # The message shows on the console also when the output goes to a file, which gets the
        # transcript of a pipe, the message included.
        cases.append(("exit_malformed", "1.5", 106, ["введите число гармоник", "1.5"],
                      "Runtime error 106 at ", "out.txt"))
        for name, keys, code, lines, last, *output in cases:
            with self.subTest(program=name, output=output), \
                    tempfile.TemporaryDirectory() as folder:
                out = os.path.join(folder, output[0]) if output else None
                with Pane(name, output=out) as pane:
                    if keys is not None:
                        pane.wait_for(lines[0])
                        pane.type(keys)
                        pane.keys("Enter")
                    status, shown = pane.finish()
                self.assertEqual(status, code)
                self.assertEqual(shown[:-1], lines)
                self.assertRegex(shown[-1], "^" + last + r"[0-9A-F]{4}:[0-9A-F]{4}\.$")
                if out is not None:
                    through_a_pipe = run_piped(name, keys.encode() + b"\n").stdout
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), through_a_pipe)


if __name__ == "__main__":
    unittest.main()
