#!/usr/bin/env python3
"""Runs a command and writes "WALL_SECONDS CPU_SECONDS PEAK_RSS_KB" of it to the file named first.

    timed_run.py REPORT COMMAND [ARG...]

The command's output goes where this program's goes; its exit status is this program's. The peak
resident memory is the kernel's count for the process (the largest of it and its waited-for children).
"""
import os
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    report, command = sys.argv[1], sys.argv[2:]
    started = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - started
    with open(report, "w") as out:
        out.write(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {usage.ru_maxrss}\n")
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
