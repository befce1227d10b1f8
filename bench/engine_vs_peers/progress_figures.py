#!/usr/bin/env python3
"""Figures of a limited download from engine_driver's progress samples ("SECONDS DONE_1 ... DONE_N").

    progress_figures.py gap SAMPLES
        the longest time in seconds any task went without a byte, from its first byte to its last
    progress_figures.py fair SAMPLES CAP_BYTES_PER_SECOND WINDOW_SECONDS
        "MIN_SHARE SUM_LOW SUM_HIGH RUN_SHARE GAP" over every window of WINDOW seconds (one starting at
        each sample) while all N tasks are under way (every one has a byte, none has all of them):
        MIN_SHARE is the least any task got over its fair part, CAP / N, in any window; SUM_LOW and
        SUM_HIGH the least and most all tasks together got over the cap in any window; RUN_SHARE the least
        any task got of an N-th of what all got while all were under way; GAP as above
"""
import sys


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields:
                rows.append((float(fields[0]), [int(v) for v in fields[1:]]))
    return rows


def longest_gap(rows):
    worst = 0.0
    for task in range(len(rows[0][1])):
        final = rows[-1][1][task]
        last_change = None
        previous = 0
        for t, done in rows:
            value = done[task]
            if value != previous:
                if last_change is not None:
                    worst = max(worst, t - last_change)
                last_change = t
                previous = value
            if value >= final:
                break
    return worst


def fair(rows, cap, window):
    n = len(rows[0][1])
    finals = rows[-1][1]
    under_way = [i for i, (_, done) in enumerate(rows)
                 if all(0 < done[k] < finals[k] for k in range(n))]
    if not under_way:
        raise SystemExit("progress_figures: the tasks were never all under way together")
    first, last = under_way[0], under_way[-1]
    min_share, sum_low, sum_high = float("inf"), float("inf"), 0.0
    end = first
    for begin in range(first, last + 1):
        while end <= last and rows[end][0] - rows[begin][0] < window:
            end += 1
        if end > last:
            break
        seconds = rows[end][0] - rows[begin][0]
        got = [rows[end][1][k] - rows[begin][1][k] for k in range(n)]
        min_share = min(min_share, min(got) / (cap * seconds / n))
        together = sum(got) / (cap * seconds)
        sum_low, sum_high = min(sum_low, together), max(sum_high, together)
    if min_share == float("inf"):
        raise SystemExit(f"progress_figures: the tasks were under way together for less than {window} s")
    got = [rows[last][1][k] - rows[first][1][k] for k in range(n)]
    return min_share, sum_low, sum_high, min(got) / (sum(got) / n)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("gap", "fair"):
        sys.stderr.write(__doc__)
        return 2
    rows = read(sys.argv[2])
    if not rows:
        raise SystemExit("progress_figures: no samples")
    if sys.argv[1] == "gap":
        print(f"{longest_gap(rows):.2f}")
    else:
        share, low, high, run_share = fair(rows, float(sys.argv[3]), float(sys.argv[4]))
        print(f"{share:.3f} {low:.3f} {high:.3f} {run_share:.3f} {longest_gap(rows):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
