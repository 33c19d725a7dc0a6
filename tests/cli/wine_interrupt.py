#!/usr/bin/env python3
"""Ctrl-C while the Windows program writes its DEM, under Wine (which delivers SIGINT to a
console program as Ctrl-C): the temporary file beside OUTPUT goes, an existing OUTPUT keeps
what it held, and the exit status is the one Windows gives a program Ctrl-C ends.

The program is held while the temporary file exists: its standard output is a pipe of one page
that is full but for one byte by the time the output prompt has been printed, so the header
echo that follows the creation of the file blocks until the pipe is read, which it never is.

Usage: wine_interrupt.py <kelvane2.exe> <prefix> <the Linux build's transcript of the same
dialogue>; run in a scratch folder, with WINEPREFIX set.
"""
import fcntl
import os
import signal
import subprocess
import sys
import time

STATUS_CONTROL_C_EXIT = 0xC000013A


def main():
    exe, prefix = sys.argv[1], sys.argv[2]
    with open(sys.argv[3], "rb") as f:
        transcript = f.read()
    prompt_end = b"for example: a:\\outfile.dem\n\n"
    if transcript.find(prompt_end) < 0:
        print("FAIL: no output prompt in the transcript")
        return 1
    before = transcript.find(prompt_end) + len(prompt_end)
    os.makedirs("interrupted", exist_ok=True)
    old = b"old DEM\r\n"
    with open("interrupted/old.dem", "wb") as f:
        f.write(old)
    read_end, write_end = os.pipe()
    size = fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ; the kernel may round it up
    filler = size - before - 1
    if filler < 0:
        print("FAIL: the dialogue prints more than a pipe page before the output prompt")
        return 1
    os.write(write_end, b"#" * filler)
    answers = ("\r\n%s\r\ninterrupted\\old.dem\r\n\r\n" % prefix).encode()
    process = subprocess.Popen(["wine", exe], stdin=subprocess.PIPE, stdout=write_end,
                               stderr=subprocess.DEVNULL)
    os.close(write_end)
    process.stdin.write(answers)
    process.stdin.close()
    temporary = []
    for _ in range(300):
        temporary = [n for n in os.listdir("interrupted") if n.startswith(".kelvane2-")]
        if temporary or process.poll() is not None:
            break
        time.sleep(0.05)
    failures = []
    if not temporary:
        failures.append("no temporary file appeared beside OUTPUT (exit status %s)"
                        % process.poll())
    # Blocked in the header echo, with the file open: now Ctrl-C.
    time.sleep(0.5)
    if process.poll() is not None:
        failures.append("the program ended before the interruption")
    process.send_signal(signal.SIGINT)
    try:
        status = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
        failures.append("the program did not end on Ctrl-C")
    os.close(read_end)
    if status != STATUS_CONTROL_C_EXIT & 0xFF:
        failures.append("exit status %d, expected %d (0xC000013A)"
                        % (status, STATUS_CONTROL_C_EXIT & 0xFF))
    left = sorted(os.listdir("interrupted"))
    if left != ["old.dem"]:
        failures.append("left beside OUTPUT: %s" % left)
    with open("interrupted/old.dem", "rb") as f:
        if f.read() != old:
            failures.append("OUTPUT did not keep what it held")
    for failure in failures:
        print("FAIL: Ctrl-C: " + failure)
    if not failures:
        print("ok: Ctrl-C removes the temporary file and keeps OUTPUT")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
