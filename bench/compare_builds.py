#!/usr/bin/env python3
"""rarerada-check of several builds side by side, on the same generated list.

For each build folder given and each mode (TSV, CSV, JSON, --come-finestra):
the CPU time (user + system, from wait4) of the whole process on a list of
LINES lines (default 1,000,000), pinned to core BENCH_CPU (default 0), warm
cache, output to a file; RUNS runs each (default 11), the builds alternated
run by run so that a change of the machine's load falls on all of them; the
minimum and the median. Then, unless CALLGRIND=0, the instructions counted by
callgrind on CG_LINES lines (default 200,000), which move little from run to
run on a shared machine. Last, which builds give the same output, byte for
byte.

A build that does not know a mode (an older one without --formato) shows "-".

MODES (default tsv,csv,json,window) chooses among them.

usage: bench/compare_builds.py BUILD_DIR [BUILD_DIR...]
    e.g. bench/compare_builds.py ../old/build build
The first build's gen_ibans makes the list; "warm cache": the list is read
once before the runs.
"""

import os
import statistics
import subprocess
import sys
import tempfile

MODES = [
    ("tsv", ["iban"]),
    ("csv", ["iban", "--formato", "csv"]),
    ("json", ["iban", "--formato", "json"]),
    ("window", ["iban", "--come-finestra"]),
]


def cpu_seconds(argv, out_path):
    """Runs argv pinned to one core, stdout into out_path: (CPU seconds, exit
    status)."""
    with open("/dev/null", "rb") as src, open(out_path, "wb") as out:
        pid = os.posix_spawn(
            "/usr/bin/taskset",
            ["taskset", "-c", os.environ.get("BENCH_CPU", "0")] + argv,
            os.environ,
            file_actions=[
                (os.POSIX_SPAWN_DUP2, src.fileno(), 0),
                (os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0),
            ],
        )
        _, status, usage = os.wait4(pid, 0)
    return usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def instructions(argv, work):
    log = os.path.join(work, "callgrind.log")
    with open("/dev/null", "rb") as src:
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + log] + argv,
            stdin=src,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
        )
    with open(log) as f:
        for line in f:
            if "Collected :" in line:
                return int(line.split(":")[-1])
    return None


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:]]
    if not builds:
        sys.exit(__doc__)
    for b in builds:
        if not os.access(os.path.join(b, "cli", "rarerada-check"), os.X_OK):
            sys.exit(f"missing {b}/cli/rarerada-check: build first")
    runs = int(os.environ.get("RUNS", "11"))
    lines = int(os.environ.get("LINES", "1000000"))
    cg_lines = int(os.environ.get("CG_LINES", "200000"))
    gen = os.path.join(builds[0], "bench", "gen_ibans")
    with tempfile.TemporaryDirectory(prefix="compare-builds.") as work:
        big, small = os.path.join(work, "big.txt"), os.path.join(work, "small.txt")
        for path, n in ((big, lines), (small, cg_lines)):
            with open(path, "wb") as f:
                subprocess.run([gen, str(n)], stdout=f, check=True)
            with open(path, "rb") as f:
                while f.read(1 << 20):  # into the page cache
                    pass
        names = [os.path.relpath(b) for b in builds]
        width = max(12, *(len(n) for n in names))
        print(f"{lines:,} lines, {runs} runs each alternated, core {os.environ.get('BENCH_CPU', '0')}: CPU seconds, min / median")
        print(f"{'mode':8}" + "".join(f"{n:>{width + 2}}" for n in names))
        outputs = {}
        wanted = os.environ.get("MODES", ",".join(m for m, _ in MODES)).split(",")
        modes = [(m, a) for m, a in MODES if m in wanted]
        for mode, args in modes:
            times = {b: [] for b in builds}
            known = {b: True for b in builds}
            for _ in range(runs):
                for i, b in enumerate(builds):
                    if not known[b]:
                        continue
                    out = os.path.join(work, f"out-{i}-{mode}")
                    if os.path.exists(out):
                        os.remove(out)  # no run pays for truncating the one before
                    s, code = cpu_seconds([os.path.join(b, "cli", "rarerada-check")] + args + [big], out)
                    if code > 1:
                        known[b] = False
                    times[b].append(s)
            cells = []
            for i, b in enumerate(builds):
                if known[b]:
                    cells.append(f"{min(times[b]):.3f}/{statistics.median(times[b]):.3f}")
                    outputs[(mode, i)] = os.path.join(work, f"out-{i}-{mode}")
                else:
                    cells.append("-")
            print(f"{mode:8}" + "".join(f"{c:>{width + 2}}" for c in cells))
        if os.environ.get("CALLGRIND", "1") != "0":
            print(f"\ncallgrind, {cg_lines:,} lines: millions of instructions")
            print(f"{'mode':8}" + "".join(f"{n:>{width + 2}}" for n in names))
            for mode, args in modes:
                cells = []
                for i, b in enumerate(builds):
                    if (mode, i) not in outputs:
                        cells.append("-")
                        continue
                    n = instructions([os.path.join(b, "cli", "rarerada-check")] + args + [small], work)
                    cells.append(f"{n / 1e6:.1f}" if n else "?")
                print(f"{mode:8}" + "".join(f"{c:>{width + 2}}" for c in cells))
        print()
        for mode, _ in modes:
            groups = {}
            for i in range(len(builds)):
                if (mode, i) in outputs:
                    with open(outputs[(mode, i)], "rb") as f:
                        groups.setdefault(f.read(), []).append(names[i])
            print(f"{mode}: the same output from " + "; from ".join(", ".join(g) for g in groups.values()))

if __name__ == "__main__":
    main()
