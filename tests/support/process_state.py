"""What a running program is doing, read from /proc: the waits of the tests look at these instead
of sleeping for a while."""

import os
import platform
import struct
import time

try:
    import fcntl
    import termios
except ImportError:  # Windows itself: no /proc either, and the tests that wait on it skip
    fcntl = termios = None

# The ppoll system call, in which the console waits for keys.
PPOLL = {"x86_64": 271, "aarch64": 73}.get(platform.machine())
# The read system call.
READ = {"x86_64": 0, "aarch64": 63}.get(platform.machine())


def syscall(pid):
    """The system call the program (or "PID/task/TID", one of its threads) is blocked in and its
    arguments, or None while it runs."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return None
    if not fields or not fields[0].lstrip("-").isdigit():
        return None  # "running"
    return int(fields[0]), [int(a, 16) for a in fields[1:7]]


def waiting_for_keys(pid):
    """Blocked in ppoll without a time limit: waiting for input that has not come (not for the
    rest of an escape sequence, which waits with a timeout)."""
    call = syscall(pid)
    return call is not None and call[0] == PPOLL and call[1][2] == 0


def waiting_to_write(pid):
    """Blocked until its output can take more: the writer waits in poll() (on aarch64 a ppoll
    without a signal mask, where the key reader's has one)."""
    call = syscall(pid)
    if call is None:
        return False
    if platform.machine() == "x86_64":
        return call[0] == 7
    return call[0] == PPOLL and call[1][3] == 0


def read_calls(pid):
    """How many read system calls the program has made."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("syscr:"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    """User and system time the program has used, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime, fields 14 and 15 of stat


def state(pid):
    """The one-letter process state: R running, S sleeping, T stopped, Z ended..."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def unread_bytes(fd):
    """Bytes waiting to be read on a terminal or pipe descriptor."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wait_until(condition, what, timeout):
    """Polls `condition` until it holds; fails with `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.005)


def computing(pid, since, ticks=2):
    """Has used `ticks` clock ticks of processor time since `since` (cpu_ticks earlier): some
    20 ms of computing, far more than any console operation takes, so the program is past the
    ones before a computation and in it."""
    return cpu_ticks(pid) >= since + ticks


def _same_file(pid, fd, other):
    try:
        return os.readlink(f"/proc/{pid}/fd/{fd}") == other
    except OSError:
        return False


def reading_input(pid):
    """A thread of the program is blocked reading its standard input (a Windows program under
    wine reads a pipe by a thread of its own, in read)."""
    try:
        stdin = os.readlink(f"/proc/{pid}/fd/0")
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return False
    for task in tasks:
        call = syscall(f"{pid}/task/{task}")
        if call is not None and call[0] == READ and _same_file(pid, call[1][0], stdin):
            return True
    return False


def descendant(pid, name):
    """The first process below `pid` whose command is `name` (a program started by a wrapper such
    as script(1)), or None."""
    pending = [pid]
    while pending:
        parent = pending.pop(0)
        try:
            tasks = os.listdir(f"/proc/{parent}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{parent}/task/{task}/children") as f:
                    children = [int(c) for c in f.read().split()]
            except OSError:
                continue
            for child in children:
                try:
                    with open(f"/proc/{child}/comm") as f:
                        if f.read().strip() == name[:15]:
                            return child
                except OSError:
                    pass
                pending.append(child)
    return None
