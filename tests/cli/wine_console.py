#!/usr/bin/env python3
"""The dialogue on a console, under Wine: started on a terminal, the Windows program has a
console, so its key waits take one key without echo, lines are read and written as UTF-16,
and Ctrl-C at a key wait ends it with the status Windows gives a program Ctrl-C ends.

Usage: wine_console.py <kelvane2.exe> <prefix> <the DEM the Linux dialogue writes for it>;
run in a scratch folder holding the transfer, with WINEPREFIX set.
"""
import os
import pty
import select
import sys
import time

STATUS_CONTROL_C_EXIT = 0xC000013A
KEY = b"Q"  # a key no text of the dialogue holds, so an echo of it would show


class Console:
    def __init__(self, exe):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp("wine", ["wine", exe])
        self.output = b""

    def wait_for(self, text, count=1, seconds=60):
        end = time.time() + seconds
        while self.output.count(text) < count and time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.output += os.read(self.fd, 65536)
                except OSError:
                    break
        return self.output.count(text) >= count

    def type(self, data):
        # Once the text awaited is out, the program is about to read: give it the moment.
        time.sleep(0.5)
        os.write(self.fd, data)

    def status(self):
        self.wait_for(b"\0", seconds=5)  # the rest of the output
        _, status = os.waitpid(self.pid, 0)
        return os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1


def main():
    exe, prefix, expected_dem = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = []
    press = b"Press any key to continue"

    console = Console(exe)
    steps = [
        (press, 1, KEY),
        (b"for example: c:\\7018", 1, prefix.encode() + b"\r"),
        (b"for example: a:\\outfile.dem", 1, b"console.dem\r"),
        (press, 2, KEY),
    ]
    for text, count, answer in steps:
        if not console.wait_for(text, count):
            failures.append("no %r on the console" % text.decode())
            break
        console.type(answer)
    status = console.status()
    if status != 0:
        failures.append("exit status %d" % status)
    if KEY in console.output:
        failures.append("a key press was echoed")
    with open(expected_dem, "rb") as f:
        expected = f.read()
    if not os.path.exists("console.dem"):
        failures.append("no DEM written")
    else:
        with open("console.dem", "rb") as f:
            got = f.read()
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                         min(len(got), len(expected)))
            failures.append("the DEM differs from the Linux dialogue's at byte %d" % first)

    console = Console(exe)
    if console.wait_for(press):
        console.type(b"\x03")
    status = console.status()
    if status != STATUS_CONTROL_C_EXIT & 0xFF:
        failures.append("Ctrl-C at the key wait: exit status %d, expected %d (0xC000013A)"
                        % (status, STATUS_CONTROL_C_EXIT & 0xFF))

    for failure in failures:
        print("FAIL: console: " + failure)
    if not failures:
        print("ok: the dialogue on a console, UTF-16 names, key waits without echo, Ctrl-C")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
