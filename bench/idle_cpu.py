#!/usr/bin/env python3
"""CPU of the desktop application with its window visible and nothing happening, on the setup
screen and on the main screen, and while a job reports progress 10 times a second; side by
side in one run with the bare WebKitGTK window of bench/ showing the same page in the same
state, so that what the page costs and what the shell costs show apart. Under Xvfb inside
dbus-run-session (the script wraps itself in both).

A figure is the CPU time (user + system) of the program's whole process tree (UI, web and
network processes, ...; not the stand-in yt-dlp) over MEASURE seconds after SETTLE seconds,
in per cent of one core. Runs alternate which program goes first; each figure carries the
load average of the machine beside it, since the machine may be shared.

The application runs from a private home: without tools it shows the setup screen; with the
tools folder holding a stand-in yt-dlp (and ffmpeg, ffprobe) it shows the main screen. For
the progress figure a link is on the clipboard when it starts, so the page looks the video up
at once; the benchmark then presses the download button (xdotool), and the stand-in prints a
progress line every 100 ms. The bare window answers the same calls itself (--main,
--progress URL).

Without a GPU the application draws the page without the GL compositor. --composited adds the
same application drawn with it (bench/orvel_shell_bench --composited) to every figure, and
three figures of the main screen besides CPU: the time from a click on a quality button to the
change on screen (polled from the X server, quiet and with every core busy under stress-ng),
the share of the window's pixels that differ by more than 8 % from the composited picture
(ImageMagick's compare -metric AE -fuzz 8%, from a fixed home folder), and whether the
ambient motion shows (the pixels that change within 3 s).

    bench/idle_cpu.py [--build build] [--reps 3] [--settle 10] [--measure 10] [--only main]
                      [--composited]
"""
import argparse
import ctypes
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_bench import process_tree, session_env, stop  # noqa: E402

SCREEN = "-screen 0 1280x1024x24"
URL = "https://www.youtube.com/watch?v=idlebench"
TICK = os.sysconf("SC_CLK_TCK")

# Answers the version query and the lookup; a download prints a progress line every 100 ms
# for as long as it is left running, and notes its start in $IDLE_BENCH_STARTED.
FAKE_YT_DLP = r'''#!/usr/bin/env python3
import json, os, sys, time
args = sys.argv[1:]
if "--version" in args:
    print("2025.06.30")
elif "-j" in args:
    print(json.dumps({"title": "Bench video", "duration": 600, "uploader": "bench", "view_count": 1000,
                      "formats": [{"format_id": "137", "height": 1080, "fps": 30, "vcodec": "avc1.640028",
                                   "acodec": "none"},
                                  {"format_id": "140", "vcodec": "none", "acodec": "mp4a.40.2", "abr": 128}]}))
else:
    open(os.environ["IDLE_BENCH_STARTED"], "w").close()
    percent = 0.0
    while True:
        percent = 0.0 if percent >= 99.9 else percent + 0.1
        print(f"[download] {percent:5.1f}% of 300.00MiB at 5.00MiB/s ETA 01:00", flush=True)
        time.sleep(0.1)
'''

IDENTIFIER = "com.halvern.reelfetch"


def wrap_in_session():
    if os.environ.get("ORVEL_IDLE_BENCH_INNER"):
        return
    env = dict(os.environ, ORVEL_IDLE_BENCH_INNER="1", NO_AT_BRIDGE="1")
    args = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", SCREEN, sys.executable, *sys.argv]
    sys.exit(subprocess.run(args, env=env).returncode)


def cpu_ticks(tree, skip):
    total = 0
    for pid in tree:
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        if name in skip:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        total += int(fields[11]) + int(fields[12])
    return total


def load():
    return os.getloadavg()[0]


def prepare_home(home, screen):
    env = session_env(home)
    env["IDLE_BENCH_STARTED"] = os.path.join(home, "started")
    if screen != "setup":
        tools = os.path.join(env["XDG_DATA_HOME"], IDENTIFIER, "binaries")
        os.makedirs(tools)
        with open(os.path.join(tools, "yt-dlp"), "w") as f:
            f.write(FAKE_YT_DLP)
        os.chmod(os.path.join(tools, "yt-dlp"), 0o755)
        for tool in ("ffmpeg", "ffprobe"):
            os.symlink(f"/usr/bin/{tool}", os.path.join(tools, tool))
    # The page takes up a link it finds on the clipboard when it starts.
    os.makedirs(os.path.join(env["HOME"], "Downloads"), exist_ok=True)
    return env


def own_clipboard(text, env):
    xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    xclip.stdin.write(text.encode())
    xclip.stdin.close()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, env=env)
        if got.stdout.decode() == text:
            return xclip
        time.sleep(0.1)
    raise RuntimeError("the clipboard does not hold the link")


def window_of(pid, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                               text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    raise RuntimeError("no visible window")


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def press_download(proc, started, limit=60):
    """Scrolls the main screen to its end, where the download button is the last thing above
    the bottom padding, and clicks it until the stand-in reports the download's start."""
    window = window_of(proc.pid)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        x, y, w, h = geometry(window)
        # The margin beside the 700 px column: a click there focuses nothing that scrolls itself.
        subprocess.run(["xdotool", "mousemove", str(x + 8), str(y + h // 2), "click", "--repeat", "30",
                        "--delay", "10", "5"], check=True)
        time.sleep(0.5)
        # Bottom padding 60 px, the button 58 px high.
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h - 89), "click", "1"], check=True)
        for _ in range(20):
            if os.path.exists(started):
                subprocess.run(["xdotool", "mousemove", str(x + 8), str(y + 8)], check=True)
                return
            time.sleep(0.25)
    raise RuntimeError("the download did not start")


class Screen:
    """Reads single pixels of the X screen and clicks, without a process per step."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 4 + \
            [ctypes.c_int, ctypes.c_int]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(None)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def pixel(self, px, py):
        image = self.x.XGetImage(self.dpy, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        value = self.x.XGetPixel(image, 0, 0)
        self.x.XDestroyImage(image)
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    def move(self, px, py):
        self.x.XWarpPointer(self.dpy, 0, self.root, 0, 0, 0, 0, px, py)
        self.x.XFlush(self.dpy)

    def click(self):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XFlush(self.dpy)


# The quality row of the main screen at rest (no link looked up), from the window's corner: the
# chosen 1080p and the 720p beside it; a chosen button is filled with the accent gradient.
QUALITY_1080, QUALITY_720 = (400, 596), (503, 596)


def chosen(rgb):
    return rgb[0] > 150 and rgb[1] < 120


def changed(rgb, before):
    return max(abs(a - b) for a, b in zip(rgb, before)) > 8


def click_to_visible(screen, window, clicks, limit=3.0):
    """Clicks 720p and 1080p in turn; for each, the milliseconds from the click to the first frame
    on screen in which the clicked button's fill has changed (the pointer rests on the button
    first, so that its hover look is already there)."""
    x, y, w, h = geometry(window)
    # Composited drawing on a busy machine may show no more than the page's background for many
    # seconds, until something makes it redraw: a scroll, as a user's would.
    deadline = time.monotonic() + 60
    while not chosen(screen.pixel(x + QUALITY_1080[0], y + QUALITY_1080[1])):
        if time.monotonic() > deadline:
            raise RuntimeError("the main screen's quality row is not where expected")
        subprocess.run(["xdotool", "mousemove", str(x + 8), str(y + h // 2), "click", "5", "click", "4"], check=True)
        time.sleep(1)
    times = []
    for i in range(clicks):
        target = QUALITY_720 if i % 2 == 0 else QUALITY_1080
        px, py = x + target[0], y + target[1]
        screen.move(px, py)
        time.sleep(0.5)
        before = screen.pixel(px, py)
        t0 = time.monotonic()
        screen.click()
        while not changed(screen.pixel(px, py), before) and time.monotonic() - t0 <= limit:
            time.sleep(0.001)
        # A click not shown within the limit counts as never shown.
        times.append((time.monotonic() - t0) * 1000 if time.monotonic() - t0 <= limit else math.inf)
        time.sleep(0.4)  # the transition of the button left behind ends
    return times


def start_stress():
    proc = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--timeout", "60"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    return proc


def on_main_screen(program, flags, home, settle, job):
    """Runs job(window) on program's main screen, settle seconds after its window showed."""
    env = prepare_home(home, "main")
    proc = None
    try:
        proc = subprocess.Popen([program, *flags], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env)
        window = window_of(proc.pid)
        time.sleep(settle)
        return job(window)
    finally:
        if proc:
            stop(proc, process_tree(proc.pid) or [proc.pid])
        shutil.rmtree(home, ignore_errors=True)


def click_figure(program, flags, settle, clicks):
    def clicks_quiet_then_busy(window):
        screen = Screen()
        quiet = click_to_visible(screen, window, clicks)
        stress = start_stress()
        try:
            return quiet, click_to_visible(screen, window, clicks)
        finally:
            stress.terminate()
            stress.wait()
    return on_main_screen(program, flags, tempfile.mkdtemp(prefix="orvel-idle-bench-"), settle,
                          clicks_quiet_then_busy)


# A fixed home, since the folder field shows the Downloads path.
LOOK_HOME = "/tmp/orvel-idle-bench-look"


def screenshot(program, flags, settle, out, later=None):
    shutil.rmtree(LOOK_HOME, ignore_errors=True)
    os.makedirs(LOOK_HOME)

    def pictures(window):
        subprocess.run(["xdotool", "mousemove", "0", "1023"], check=True)
        x, y, w, h = geometry(window)
        for name, wait in ((out, 0), (later, 3)):
            if name:
                time.sleep(wait)
                subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", name],
                               check=True)
    on_main_screen(program, flags, LOOK_HOME, settle, pictures)


def differing(a, b, fuzz="8%"):
    """The share (%) of pixels of two pictures of one size that differ by more than fuzz."""
    got = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"], capture_output=True, text=True)
    size = subprocess.run(["identify", "-format", "%w %h", a], capture_output=True, text=True).stdout.split()
    return float(got.stderr.split()[0]) / (int(size[0]) * int(size[1])) * 100


def one_figure(program, flags, screen, settle, measure):
    home = tempfile.mkdtemp(prefix="orvel-idle-bench-")
    env = prepare_home(home, screen)
    clip = None
    proc = None
    tree = []
    try:
        if screen == "progress" and not flags:
            clip = own_clipboard(URL, env)
        with open(os.path.join(home, "stderr"), "w") as err:
            proc = subprocess.Popen([program, *flags], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=err, env=env)
        window_of(proc.pid)
        if screen == "progress" and not flags:
            time.sleep(3)  # the lookup and its answer
            press_download(proc, env["IDLE_BENCH_STARTED"])
        time.sleep(settle)
        tree = process_tree(proc.pid)
        if proc.poll() is not None:
            with open(os.path.join(home, "stderr")) as e:
                raise RuntimeError(f"{program} ended: {e.read()[-2000:]}")
        before, t0, load_before = cpu_ticks(tree, {"yt-dlp"}), time.monotonic(), load()
        time.sleep(measure)
        tree = process_tree(proc.pid)
        after, t1 = cpu_ticks(tree, {"yt-dlp"}), time.monotonic()
        percent = (after - before) / TICK / (t1 - t0) * 100
        return percent, (load_before + load()) / 2
    finally:
        if proc:
            tree = process_tree(proc.pid) or tree
            stop(proc, tree or [proc.pid])
            # The tool keeps running in its own process group when the application ends.
            for pid in tree[1:]:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
        if clip:
            clip.kill()
        shutil.rmtree(home, ignore_errors=True)


def bench_look_and_click(args, app, composited):
    programs = [("application", app, []), ("composited", composited, ["--composited"])]
    wanted = args.only or ["click", "look"]
    if "click" in wanted:
        print(f"click on a quality button -> visible change, ms; {args.clicks} clicks a run, quiet, then with "
              f"stress-ng on all {os.cpu_count()} CPUs; {args.reps} runs each")
        for name, program, flags in programs:
            quiet, busy, loads = [], [], []
            for _ in range(args.reps):
                loads.append(load())
                q, b = click_figure(program, flags, args.settle, args.clicks)
                quiet.append(statistics.median(q))
                busy.append(statistics.median(b))
            print(f"  {name:12} quiet: median of run medians {statistics.median(quiet):6.1f} ms (runs "
                  f"{' '.join(f'{v:.0f}' for v in quiet)}); busy: {statistics.median(busy):6.1f} ms (runs "
                  f"{' '.join(f'{v:.0f}' for v in busy)}); load before each run "
                  f"{' '.join(f'{v:.1f}' for v in loads)}")
        print("  goal for the application, busy: median at most 120 ms")
    if "look" in wanted:
        work = tempfile.mkdtemp(prefix="orvel-idle-bench-shots-")
        shots = {}
        for name, program, flags in programs + [("composited again", composited, ["--composited"])]:
            first, later = os.path.join(work, f"{len(shots)}.png"), os.path.join(work, f"{len(shots)}b.png")
            screenshot(program, flags, args.settle, first, later)
            shots[name] = (first, later)
        ref = shots["composited"][0]
        print(f"pixels differing by more than 8 % from the composited picture (main screen, {args.settle:g} s "
              f"after start; pictures in {work}):")
        print(f"  application {differing(ref, shots['application'][0]):6.2f} %   (goal at most 1.5 %)")
        print(f"  composited again {differing(ref, shots['composited again'][0]):6.2f} %")
        print("ambient motion: pixels that changed by more than 1 % within 3 s:")
        for name in ("application", "composited"):
            print(f"  {name:12} {differing(*shots[name], fuzz='1%'):6.2f} %")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--settle", type=float, default=10.0)
    parser.add_argument("--measure", type=float, default=10.0)
    parser.add_argument("--only", choices=("setup", "main", "progress", "click", "look"), action="append")
    parser.add_argument("--composited", action="store_true")
    parser.add_argument("--clicks", type=int, default=10)
    args = parser.parse_args()
    app = os.path.join(args.build, "OrvelDownloader")
    bare = os.path.join(args.build, "bench", "orvel_bare_window")
    composited = os.path.join(args.build, "bench", "orvel_shell_bench")
    renderer = subprocess.run(["glxinfo", "-B"], capture_output=True, text=True).stdout if shutil.which("glxinfo") \
        else ""
    print("GL renderer: " + next((l.split(":", 1)[1].strip() for l in renderer.splitlines()
                                   if "renderer string" in l), "(glxinfo not installed)"))
    if args.composited:
        bench_look_and_click(args, app, composited)
    screens = {
        "setup": ("setup screen, at rest", [], []),
        "main": ("main screen, at rest", [], ["--main"]),
        "progress": ("main screen, progress 10/s", [], ["--progress", URL]),
    }
    goals = {"setup": 10, "main": 10, "progress": 25}
    print(f"CPU in % of one core over {args.measure:g} s after {args.settle:g} s of settling; "
          f"{args.reps} runs each, alternating; {os.cpu_count()} CPUs; "
          f"WEBKIT_DISABLE_COMPOSITING_MODE={os.environ.get('WEBKIT_DISABLE_COMPOSITING_MODE', '(unset)')}")
    for key in [k for k in args.only or list(screens) if k in screens]:
        title, app_flags, bare_flags = screens[key]
        runs = {"application": [], "bare window": []}
        pairs = [("application", app, app_flags), ("bare window", bare, bare_flags)]
        if args.composited:
            runs["composited"] = []
            pairs.append(("composited", composited, ["--composited", *app_flags]))
        for rep in range(args.reps):
            for name, program, flags in (pairs if rep % 2 == 0 else pairs[::-1]):
                runs[name].append(one_figure(program, flags, key, args.settle, args.measure))
        print(f"{title}:")
        for name, figures in runs.items():
            each = "  ".join(f"{p:6.1f} % (load {l:4.1f})" for p, l in figures)
            print(f"  {name:12} median {statistics.median(p for p, _ in figures):6.1f} %   runs: {each}")
        met = statistics.median(p for p, _ in runs["application"]) <= goals[key]
        print(f"  goal for the application: at most {goals[key]} %: {'met' if met else 'NOT met'}")


if __name__ == "__main__":
    wrap_in_session()
    main()
