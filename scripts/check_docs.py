#!/usr/bin/env python3
"""Runs the commands of the README and of the documents beside it as a reader would, from a new
clone of the last commit, or (--in-place, as CI runs it on its own new checkout) in the tree it
is started from, where the builds of CI's other steps are shared and the files the commands
write are left. scripts/check-docs installs
what it needs and starts it.

A code block of a document is checked when the line `<!-- check: NAME -->` (an HTML comment, not
shown by a Markdown viewer) stands before it, with only prose between. BLOCKS below lists every
name, in the order the blocks run, and says what each block is:

  run          each line a command, run in turn; each must end with status 0;
  transcript   lines starting with "$ " are commands, the lines after each its output (standard
               output and error together, CR LF read as a line end), which must be as written;
               a line "..." stands for any lines, "..." within a line for any text;
  places       a transcript in which a run-time error's place (ssss:oooo) and a source line
               number (file.cpp:NN) stand for any, and the place printed is the one that the
               later commands of the block are given, as a reader copies it;
  fresh        the README's set-up commands, which scripts/fresh-machine-check reads after
               their sentences: the sentence before the block must be one of its markers;
  ci           commands that another step of CI runs: each must stand as written in .ci/run or
               scripts/fresh-machine-check;
  built        a "places" transcript on what a "ci" block builds (the Windows programs, say):
               run in place, after .ci/run's step has built it; in a new clone it is only
               listed, since that build is not there.

A marker that BLOCKS lacks, or a name of BLOCKS that no document holds, fails the check, so the
list and the documents cannot drift apart. A block may have a check of its own besides (CHECKS):
what a reader would look at, such as which manual page `man` shows.

The commands run in one shell session: each in a new bash, with the variables exported and the
directory left by the commands before it; HOME is a scratch directory, so that "$HOME/.local"
is a scratch prefix, the environment otherwise that of a login, standard input /dev/null.

  scripts/check_docs.py [--keep] [--until NAME] [--in-place] [--only NAME... | --skip NAME...]
    --keep        leave the scratch directory for a look afterwards
    --until NAME  stop after the block NAME (with the blocks before it, which it builds on)
    --in-place    run in this tree, sharing its builds (as CI does in its own new checkout);
                  the files the commands write stay there
    --only NAME   run the block NAME alone (repeated: those blocks), in a session of its own;
                  CI runs a "built" block so, once the step that builds what it runs has passed
    --skip NAME   run every block but NAME (repeated: but those)
The documents and the list are checked against each other whichever blocks run.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

DOCS = ["README.md", "bench/README.md", "fuzz/README.md", "docs/internals.md", "docs/library.md",
        "docs/windows.md", "docs/web.md"]

# (name, document, kind), in the order they run: the build first, then the install that the
# examples call by name, then the builds of their own (workflows, packages, benchmarks).
BLOCKS = [
    ("setup-run", "README.md", "run"),
    ("setup-test", "README.md", "fresh"),
    ("install", "README.md", "run"),
    ("fft_demo", "README.md", "transcript"),
    ("pulse_harmonics", "README.md", "transcript"),
    ("sampled_spectrum", "README.md", "transcript"),
    ("pipe", "README.md", "transcript"),
    ("pager", "README.md", "run"),
    ("options", "README.md", "transcript"),
    ("error-place", "README.md", "places"),
    ("plot_run", "README.md", "run"),
    ("csv", "README.md", "transcript"),
    ("consumer-build", "docs/library.md", "run"),
    ("consumer-run", "docs/library.md", "transcript"),
    ("pkg-config", "docs/library.md", "run"),
    ("workflows", "docs/internals.md", "ci"),
    ("package", "README.md", "run"),
    ("python", "README.md", "ci"),
    ("bench", "bench/README.md", "run"),
    ("fuzz", "fuzz/README.md", "ci"),
    ("windows", "docs/windows.md", "ci"),
    ("windows-error-place", "docs/windows.md", "built"),
    ("wasm", "docs/web.md", "ci"),
]

MARKER = re.compile(r"^<!-- check: ([A-Za-z0-9_-]+) -->$")
LOGIN_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# Long enough for a build with its tests on a busy machine; a hang ends here and is named.
COMMAND_LIMIT = 1800
# Variables that belong to one shell, not to the session.
SHELL_OWN = {"PWD", "OLDPWD", "SHLVL", "_"}


class Failure(Exception):
    pass


def blocks_of(path, text):
    """name -> (lines of the code block, the prose line before it) for every marker in text."""
    found = {}
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        if not m:
            i += 1
            continue
        name = m.group(1)
        if name in found:
            raise Failure(f"{path}: the marker '{name}' stands twice")
        i += 1
        sentence = ""
        while i < len(lines) and not lines[i].startswith(("    ", "```")):
            if MARKER.match(lines[i]):
                raise Failure(f"{path}: the marker '{name}' has no code block before the next")
            if lines[i].strip():
                sentence = lines[i]
            i += 1
        if i == len(lines):
            raise Failure(f"{path}: the marker '{name}' has no code block after it")
        block = []
        if lines[i].startswith("```"):
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
        else:
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
        found[name] = (block, sentence)
    return found


class Session:
    """One reader's shell: the exported variables and the directory carry from command to
    command."""

    def __init__(self, scratch, clone):
        self.scratch = scratch
        self.cwd = clone
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        self.env = {"HOME": home, "USER": os.environ.get("USER", "root"),
                    "LOGNAME": os.environ.get("LOGNAME", "root"), "SHELL": "/bin/bash",
                    "PATH": LOGIN_PATH, "LANG": "C.UTF-8",
                    "TMPDIR": os.path.join(scratch, "tmp")}
        os.makedirs(self.env["TMPDIR"])
        self.state = os.path.join(scratch, "session")

    def run(self, command, extra_env=None):
        """Runs command; gives back its status and its output, stdout and stderr together."""
        script = (f"{command}\n__status=$?\n"
                  f"env -0 >{self.state}.env\npwd >{self.state}.cwd\nexit $__status\n")
        env = dict(self.env, **(extra_env or {}))
        try:
            done = subprocess.run(["bash", "--noprofile", "--norc", "-c", script], cwd=self.cwd,
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=COMMAND_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"still running after {COMMAND_LIMIT} s: {command}")
        if os.path.exists(self.state + ".env"):
            with open(self.state + ".env", "rb") as f:
                pairs = [p.split(b"=", 1) for p in f.read().split(b"\0") if b"=" in p]
            left = {k.decode(): v.decode(errors="surrogateescape") for k, v in pairs}
            # What was given for this command alone goes back to what the session had.
            for k in extra_env or {}:
                left.pop(k, None)
                if k in self.env:
                    left[k] = self.env[k]
            self.env = {k: v for k, v in left.items() if k not in SHELL_OWN}
            with open(self.state + ".cwd") as f:
                self.cwd = f.read().rstrip("\n")
            os.unlink(self.state + ".env")
        return done.returncode, done.stdout.decode(errors="replace")


def say(text):
    print(f"check-docs: {text}", flush=True)


def show_failure(out):
    lines = out.splitlines()
    sys.stdout.write("".join(f"  | {line}\n" for line in lines[-60:]))


def run_lines(session, name, block, extra_env=None):
    """Runs each line; gives back their outputs. Only a failing command's output is shown."""
    outputs = []
    for line in block:
        if not line.strip():
            continue
        print(f"$ {line}", flush=True)
        status, out = session.run(line, extra_env)
        if status != 0:
            show_failure(out)
            raise Failure(f"{name}: '{line}' ended with status {status}")
        outputs.append(out)
    return outputs


PLACE = re.compile(r"at ([0-9A-F]{4}):([0-9A-F]{4})\.")
SOURCE_LINE = re.compile(r"(\.(?:cpp|hpp)):[0-9]+")


def pattern_of(expected, places):
    parts = []
    for line in expected:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
            continue
        p = re.escape(line).replace(r"\.\.\.", r"[^\n]*")
        if places:
            p = re.sub(r"at\\ [0-9A-F]{4}:[0-9A-F]{4}\\\.", r"at\\ ([0-9A-F]{4}):([0-9A-F]{4})\\.", p)
            p = re.sub(r"(\\\.(?:cpp|hpp)):[0-9]+", r"\1:[0-9]+", p)
        parts.append(p + r"\n")
    return "".join(parts)


def run_transcript(session, name, block, places):
    steps = []
    for line in block:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif not steps:
            raise Failure(f"{name}: the transcript does not start with a command ('$ ')")
        else:
            steps[-1][1].append(line)
    copied = {}
    outputs = []
    for command, expected in steps:
        for shown, actual in copied.items():
            command = command.replace(shown, actual)
        print(f"$ {command}", flush=True)
        _, out = session.run(command)
        out = out.replace("\r\n", "\n")
        if out and not out.endswith("\n"):
            out += "\n"
        m = re.fullmatch(pattern_of(expected, places), out)
        if not m:
            diff = difflib.unified_diff(expected, out.splitlines(), "the document", "the run",
                                        lineterm="")
            raise Failure(f"{name}: '{command}' printed other lines than the document shows "
                          "('...' stands for any text):\n" + "\n".join(diff))
        if places:
            for shown_line in expected:
                shown = PLACE.search(shown_line)
                if shown:
                    got = PLACE.search(out)
                    copied["0x" + shown.group(1) + shown.group(2)] = "0x" + got.group(1) + got.group(2)
        outputs.append(out)
    return outputs


# ---- the checks of single blocks beyond their commands -------------------------------------------

def check_install(session, clone):
    prefix = os.path.join(session.env["HOME"], ".local")
    status, where = session.run("command -v fft_demo")
    if status or not where.startswith(prefix + "/bin/"):
        raise Failure(f"install: the shell finds fft_demo at '{where.strip()}', not in {prefix}/bin")
    # MANPATH alone, without the prefix's bin on PATH, finds the pages.
    status, page = session.run("man -w series_synth", {"PATH": LOGIN_PATH})
    if status or not page.strip().startswith(prefix + "/share/man/"):
        raise Failure(f"install: with MANPATH, man shows '{page.strip()}', not the prefix's page")
    status, text = session.run("man console_io 2>&1 | head -20", {"MANWIDTH": "80"})
    if "console_io" not in text:
        raise Failure("install: man console_io shows no page")


def expected_values(clone):
    with open(os.path.join(clone, "examples/consumer/values.expected")) as f:
        return f.read()


def check_consumer_run(session, clone, outputs):
    if outputs[-1] != expected_values(clone):
        raise Failure("consumer-run: the output is not examples/consumer/values.expected")


def check_pkg_config(session, clone):
    status, out = session.run("build/real48_dump examples/consumer/values.r48")
    if status or out != expected_values(clone):
        raise Failure(f"pkg-config: the program built through pkg-config printed:\n{out}")


def untracked(clone):
    out = subprocess.run(["git", "-C", clone, "status", "--porcelain", "--untracked-files=all"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return set(out.splitlines())


def run_package(session, name, block):
    """The package workflow runs as written; the install into the system is simulated (apt-get
    -s), and the packages the README names must be the ones made."""
    before = untracked(session.cwd)
    for line in block:
        m = re.fullmatch(r"(?:sudo )?apt-get install (\./\S+)", line.strip())
        if m:
            if not os.path.isfile(os.path.join(session.cwd, m.group(1))):
                raise Failure(f"{name}: the package workflow made no {m.group(1)}")
            run_lines(session, name, [f"apt-get install -s {m.group(1)}"])
        else:
            run_lines(session, name, [line])
    status, names = session.run("ls build/package/*.deb build/package/*.ddeb")
    if status != 0:
        raise Failure(f"{name}: the package workflow made no .deb and .ddeb in build/package")
    with open(os.path.join(session.cwd, "README.md")) as f:
        readme = f.read()
    for made in names.split():
        if made not in readme:
            raise Failure(f"{name}: the README does not name the package {made}")
    left = untracked(session.cwd) - before
    if left:
        raise Failure(f"{name}: packaging left untracked files in the clone: {sorted(left)}")


def check_bench(outputs):
    """The table of ratios, with the figures of MPFR: bench/ratios.py is the last command."""
    row = re.search(r"^add/latency +(\S+ \S+) +(\S+ \S+) +(\S+ \S+) ", outputs[-1], re.M)
    if not row:
        show_failure(outputs[-1])
        raise Failure("bench: bench/ratios.py printed no table with real48, double and mpfr40")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--until", metavar="NAME", choices=[name for name, _, _ in BLOCKS])
    ap.add_argument("--in-place", action="store_true")
    names = [name for name, _, _ in BLOCKS]
    which = ap.add_mutually_exclusive_group()
    which.add_argument("--only", metavar="NAME", action="append", choices=names, default=[])
    which.add_argument("--skip", metavar="NAME", action="append", choices=names, default=[])
    args = ap.parse_args()
    chosen = [name for name in names
              if (name in args.only if args.only else name not in args.skip)]

    repo = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse",
                           "--show-toplevel"], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()
    commit = subprocess.run(["git", "-C", repo, "rev-parse", "HEAD"], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    if not args.in_place and subprocess.run(
            ["git", "-C", repo, "status", "--porcelain", "--untracked-files=no"],
            stdout=subprocess.PIPE, text=True).stdout:
        say(f"note: uncommitted changes in {repo} are not part of the check")

    scratch = tempfile.mkdtemp(prefix="check-docs.")
    clone = repo if args.in_place else os.path.join(scratch, "clone")
    left_before = untracked(repo) if args.in_place else set()
    try:
        if args.in_place:
            say(f"in place, in {repo} at {commit}")
        else:
            subprocess.run(["git", "clone", "-q", repo, clone], check=True)
            subprocess.run(["git", "-C", clone, "checkout", "-q", "--detach", commit], check=True)
            say(f"cloned {commit} into {clone}")

        found = {}
        for doc in DOCS:
            with open(os.path.join(clone, doc), encoding="utf-8") as f:
                for name, block in blocks_of(doc, f.read()).items():
                    if name in found:
                        raise Failure(f"{doc}: the marker '{name}' stands in {found[name][0]} too")
                    found[name] = (doc, block)
        known = {name: (doc, kind) for name, doc, kind in BLOCKS}
        for name, (doc, _) in found.items():
            if name not in known:
                raise Failure(f"{doc}: the marker '{name}' is not in the list of scripts/check_docs.py")
        for name, (doc, _) in known.items():
            if name not in found or found[name][0] != doc:
                raise Failure(f"{doc} has no marker '{name}', which scripts/check_docs.py lists")

        with open(os.path.join(clone, "scripts/fresh-machine-check")) as f:
            fresh = f.read()
        with open(os.path.join(clone, ".ci/run")) as f:
            ci = f.read()

        session = Session(scratch, clone)
        for name, doc, kind in BLOCKS:
            if name not in chosen:
                continue
            block, sentence = found[name][1]
            say(f"{name} ({doc}, {kind})")
            if kind in ("run", "fresh") and name.startswith("setup-"):
                if f"='{sentence}'" not in fresh:
                    raise Failure(f"{name}: '{sentence}' is not a marker of scripts/fresh-machine-check")
            if kind == "fresh":
                for line in block:
                    print(f"  (run by scripts/fresh-machine-check) {line}")
            elif kind == "ci":
                for line in block:
                    if not any(line in ci_line for ci_line in (ci + fresh).splitlines()):
                        raise Failure(f"{name}: '{line}' is run neither by .ci/run nor by "
                                      "scripts/fresh-machine-check")
                    print(f"  (run by CI) {line}")
            elif kind == "built" and not args.in_place:
                for line in block:
                    if line.startswith("$ "):
                        print(f"  (run in place by CI, on its build) {line[2:]}")
            elif kind == "built":
                run_transcript(session, name, block, True)
            elif name == "package":
                run_package(session, name, block)
            elif kind == "run":
                # The benchmarks only show here that they build and run: a thousandth of a
                # second for each, where a measurement takes half a second.
                extra = {"BENCHMARK_MIN_TIME": "0.001"} if name == "bench" else None
                outputs = run_lines(session, name, block, extra)
                if name == "bench":
                    check_bench(outputs)
                elif name == "install":
                    check_install(session, clone)
                elif name == "pkg-config":
                    check_pkg_config(session, clone)
            else:
                outputs = run_transcript(session, name, block, kind == "places")
                if name == "consumer-run":
                    check_consumer_run(session, clone, outputs)
            if name == args.until:
                say(f"stopped after {name}")
                return 0
        if len(chosen) == len(names):
            say("every checked command of " + ", ".join(DOCS) + " works as written")
        else:
            say("the commands of " + ", ".join(chosen) + " work as written")
    except Failure as e:
        print(f"check-docs: {e}", file=sys.stderr)
        if args.keep:
            print(f"check-docs: kept {scratch}", file=sys.stderr)
        return 1
    finally:
        if args.in_place:
            # What the commands left in the tree (a transcript, a picture) stays: nothing of a
            # tree is removed that someone else may have made meanwhile. CI's checkout is new.
            left = sorted(e[3:] for e in untracked(repo) - left_before if e.startswith("?? "))
            if left:
                say("left in the tree: " + " ".join(left))
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
