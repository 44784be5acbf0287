#!/usr/bin/env python3
"""The desktop application against a bare WebKitGTK window showing the same embedded page,
side by side in one run, under Xvfb inside dbus-run-session (the script wraps itself in both).

Start: from just before the process is started to the page's first paint, which both report
the same way: after the load event, the first animation frame in which the page's root holds
content, reported from the next frame's callback to a script message handler; the program
reads CLOCK_MONOTONIC when the message arrives. Memory: RSS and PSS summed over the process
and all its descendants (UI, bubblewrap, WebKitWebProcess, WebKitNetworkProcess, ...), read
from /proc SETTLE seconds after the first paint. Runs alternate which program goes first;
the first pair warms the caches and is not counted.

Events: the application emits from a worker thread through its own event path; the page
records arrival order, latency and the largest gap between animation frames. Each is run on
the page as it is and again with its animations stopped, with the page's own frames counted
first in both windows, so that what the page costs to paint and what delivery costs show apart.

    bench/shell_bench.py [--build build] [--reps 15] [--settle 2]
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = "-screen 0 1280x1024x24"


def wrap_in_session():
    if os.environ.get("ORVEL_SHELL_BENCH_INNER"):
        return
    env = dict(os.environ, ORVEL_SHELL_BENCH_INNER="1")
    args = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", SCREEN, sys.executable, *sys.argv]
    sys.exit(subprocess.run(args, env=env).returncode)


def children_of():
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        table.setdefault(ppid, []).append(int(entry))
    return table


def process_tree(pid):
    table, tree, todo = children_of(), [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(table.get(p, []))
    return tree


def read_kib(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory(pid):
    tree = process_tree(pid)
    rows = [(comm(p), read_kib(f"/proc/{p}/status", "VmRSS"), read_kib(f"/proc/{p}/smaps_rollup", "Pss"))
            for p in tree]
    return tree, rows


def stop(proc, tree):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    # The web and network processes end once their UI process is gone.
    deadline = time.monotonic() + 5
    for p in tree[1:]:
        while os.path.exists(f"/proc/{p}") and time.monotonic() < deadline:
            time.sleep(0.05)
        if os.path.exists(f"/proc/{p}"):
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass


def session_env(home):
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")):
        os.makedirs(os.path.join(home, sub), mode=0o700, exist_ok=True)
        env[name] = os.path.join(home, sub)
    return env


def start(program, flags, home):
    # Standard error goes to a file: a pipe nobody reads could fill and stall the program.
    env = session_env(home)
    with open(os.path.join(home, "stderr"), "w") as err:
        proc = subprocess.Popen([program, *flags], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err,
                                env=env, text=True)
    proc.err_path = err.name
    return proc


def read_line(proc, limit):
    # The page's reports arrive as lines; a dead or silent process fails the run.
    import selectors
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    if not sel.select(timeout=limit):
        raise RuntimeError("no report within %ss" % limit)
    line = proc.stdout.readline()
    if not line:
        with open(proc.err_path) as err:
            raise RuntimeError("the process ended (exit %s): %s" % (proc.wait(), err.read()[-2000:]))
    return json.loads(line)


def one_start(program, settle):
    home = tempfile.mkdtemp(prefix="orvel-shell-bench-")
    proc = None
    tree = []
    try:
        t0 = time.monotonic_ns()
        proc = start(program, [], home)
        report = read_line(proc, 60)
        paint_ms = (report["t_ns"] - t0) / 1e6
        time.sleep(settle)
        tree, rows = memory(proc.pid)
        return paint_ms, rows
    finally:
        if proc:
            stop(proc, tree or [proc.pid])
        shutil.rmtree(home, ignore_errors=True)


def page_reports(program, flags, count):
    home = tempfile.mkdtemp(prefix="orvel-shell-bench-")
    proc = start(program, flags, home)
    try:
        read_line(proc, 60)  # the first paint
        tree = process_tree(proc.pid)
        return [read_line(proc, 60) for _ in range(count)]
    finally:
        stop(proc, tree if "tree" in locals() else [proc.pid])
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=15)
    parser.add_argument("--settle", type=float, default=2.0)
    args = parser.parse_args()
    app = os.path.join(args.build, "bench", "orvel_shell_bench")
    bare = os.path.join(args.build, "bench", "orvel_bare_window")
    programs = {"application": app, "bare window": bare}

    load_before = os.getloadavg()[0]
    results = {name: [] for name in programs}
    order = list(programs)
    for rep in range(args.reps + 1):
        for name in (order if rep % 2 == 0 else order[::-1]):
            paint, rows = one_start(programs[name], args.settle)
            if rep > 0:
                results[name].append((paint, rows))
    print(f"start and memory: {args.reps} runs each (after one warm-up pair), alternating, "
          f"memory {args.settle:g} s after the first paint; load average {load_before:.1f} before, "
          f"{os.getloadavg()[0]:.1f} after, on {os.cpu_count()} CPUs")
    medians = {}
    for name, runs in results.items():
        paint = statistics.median(r[0] for r in runs)
        rss = statistics.median(sum(row[1] for row in r[1]) for r in runs) / 1024
        pss = statistics.median(sum(row[2] for row in r[1]) for r in runs) / 1024
        medians[name] = (paint, rss, pss)
        procs = ", ".join(f"{c} {r / 1024:.0f}/{p / 1024:.0f}" for c, r, p in runs[-1][1])
        print(f"  {name:12} first paint {paint:7.1f} ms   RSS {rss:6.1f} MiB   PSS {pss:6.1f} MiB"
              f"   (last run, RSS/PSS MiB: {procs})")
        print(f"  {'':12} first paint per run: {' '.join(f'{r[0]:.0f}' for r in runs)} ms")
    a, b = medians["application"], medians["bare window"]
    print(f"  ratio (application / bare window): first paint {a[0] / b[0]:.3f}, RSS {a[1] / b[1]:.3f}, "
          f"PSS {a[2] / b[2]:.3f}   (goal: within 1.05)")

    for still in (False, True):
        ok = True
        how = "with the page's animations stopped" if still else "the page as it is"
        extra = ["--still"] if still else []
        app_reports = page_reports(app, ["--events", *extra], 3)
        bare_frames = page_reports(bare, ["--frames", *extra], 1)[0]
        print(f"{how}: frames in 2 s with nothing delivered, a second after the first paint:")
        for name, r in (("application", app_reports[0]), ("bare window", bare_frames)):
            print(f"  {name:12} {r['frames']} frames, largest gap {r['maxFrameGapMs']:.1f} ms")
        print(f"{how}: events through the application's bridge (same run as its frame count):")
        for r in app_reports[1:]:
            span = r["lastArrivalMs"] - r["emitStartMs"]
            rate = r["received"] / span * 1000 if span > 0 else 0
            emitted_rate = r["expected"] / max(r["emitEndMs"] - r["emitStartMs"], 1e-3) * 1000
            print(f"  {r['phase']:9} {r['received']}/{r['expected']} delivered, {r['outOfOrder']} out of order, "
                  f"in {r['batches']} batches; {span:.1f} ms from first emission to last arrival "
                  f"({rate:,.0f} events/s delivered, emitted at {emitted_rate:,.0f}/s); "
                  f"latency mean {r['meanLatencyMs']:.1f} ms, max {r['maxLatencyMs']:.1f} ms; "
                  f"{r['frames']} frames, largest frame gap {r['maxFrameGapMs']:.1f} ms")
            ok = ok and r["received"] == r["expected"] and r["outOfOrder"] == 0 and r["maxFrameGapMs"] <= 100
        print(f"  goal (every event delivered in order, no frame gap over 100 ms): {'met' if ok else 'NOT met'}")


if __name__ == "__main__":
    wrap_in_session()
    main()
