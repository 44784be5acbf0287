#!/usr/bin/env python3
"""The shorts job through orvel-invoke against the same yt-dlp and ffmpeg command lines run
directly, side by side (interleaved, alternating which goes first) in one run, on Debian's tools and a loopback server.
Prints both medians and their ratio (job / direct).

    bench/shorts_vs_direct.py [--invoke build/orvel-invoke] [--reps 5]
"""
import argparse
import functools
import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

COUNT, LENGTH, DURATION = 3, 5, 60
SOURCE_FORMAT = ("bv*[height<=720][protocol^=https]+ba[protocol^=https]/b[height<=720][protocol^=https]/"
                 "bv*[height<=720]+ba/b[height<=720]/b")
CENTRE_CROP = "crop=ih*9/16:ih,scale=1080:1920:flags=lanczos,setsar=1"


def run(args, env=None):
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                   env=env)


def make_site(site):
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         f"testsrc2=size=1280x720:rate=2:duration={DURATION}", "-f", "lavfi", "-i",
         f"sine=frequency=440:duration={DURATION}", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "40",
         "-c:a", "aac", "-b:a", "32k", "-shortest", "-movflags", "+faststart", os.path.join(site, "v.mp4")])


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    # yt-dlp's probe drops the video connection once it has seen the headers.
    def handle_error(self, request, client_address):
        pass


def serve(site):
    server = QuietServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    page = ('<!DOCTYPE html><html><head><title>Bench</title><script type="application/ld+json">'
            '{"@context":"https://schema.org","@type":"VideoObject","name":"Bench","duration":"PT1M0S",'
            f'"uploadDate":"2024-01-01","contentUrl":"{base}v.mp4"}}</script></head><body></body></html>')
    with open(os.path.join(site, "watch.html"), "w") as f:
        f.write(page)
    return server, base + "watch.html"


def even_split():
    step = DURATION / (COUNT + 1)
    return [(max(i * step - LENGTH / 2, 0), min(max(i * step - LENGTH / 2, 0) + LENGTH, DURATION))
            for i in range(1, COUNT + 1)]


def direct(bindir, url, tmp, out):
    """The job's own command lines, one after the other."""
    env = dict(os.environ, PYTHONUTF8="1", PYTHONIOENCODING="utf-8")
    ytdlp, ffmpeg = os.path.join(bindir, "yt-dlp"), os.path.join(bindir, "ffmpeg")
    run([ytdlp, "-j", "--no-warnings", "--no-playlist", "--", url], env)
    source = os.path.join(tmp, "direct_src.mp4")
    run([ytdlp, "--no-playlist", "--newline", "--no-color", "--no-mtime", "--encoding", "utf-8",
         "--windows-filenames", "--ffmpeg-location", bindir, "--extractor-args",
         "youtube:player_client=web_safari,web,mweb,android_vr", "-f", SOURCE_FORMAT, "--merge-output-format", "mp4",
         "-o", source, "--", url], env)
    for i, (start, end) in enumerate(even_split(), 1):
        run([ffmpeg, "-y", "-ss", f"{start:g}", "-t", f"{end - start:g}", "-i", source, "-vf", CENTRE_CROP,
             "-c:v", "libx264", "-preset", "fast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
             "-movflags", "+faststart", os.path.join(out, f"Bench - Short {i}.mp4")], env)
    os.remove(source)


def job(invoke, data, url, tmp, out):
    opts = {"url": url, "output_dir": out, "shorts_count": COUNT, "clip_duration": LENGTH, "crop_mode": "center",
            "cookies_browser": ""}
    result = subprocess.run([invoke, "--data-dir", data, "generate_shorts", json.dumps({"opts": opts})],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=dict(os.environ, TMPDIR=tmp))
    last = result.stdout.strip().splitlines()[-1]
    if json.loads(last) != {"ok": f"{COUNT}개 생성"}:
        sys.exit(f"the job failed: {last}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", default=os.path.join(os.path.dirname(__file__), "..", "build", "orvel-invoke"))
    parser.add_argument("--reps", type=int, default=5)
    a = parser.parse_args()
    with tempfile.TemporaryDirectory() as root:
        site, data, tmp, out = (os.path.join(root, d) for d in ("site", "data", "tmp", "out"))
        bindir = os.path.join(data, "binaries")
        for d in (site, bindir, tmp, out):
            os.makedirs(d)
        for tool in ("yt-dlp", "ffmpeg", "ffprobe"):
            os.symlink(f"/usr/bin/{tool}", os.path.join(bindir, tool))
        make_site(site)
        server, url = serve(site)
        timings = {"job": [], "direct": []}
        runners = {"job": lambda: job(os.path.abspath(a.invoke), data, url, tmp, out),
                   "direct": lambda: direct(bindir, url, tmp, out)}
        runners["job"](), runners["direct"]()  # warm-up: caches and page cache
        for rep in range(a.reps):
            # Alternate which side goes first, so a drift in machine load favours neither.
            for name in (("job", "direct") if rep % 2 == 0 else ("direct", "job")):
                t = time.perf_counter()
                runners[name]()
                timings[name].append(time.perf_counter() - t)
        server.shutdown()
    job_median, direct_median = statistics.median(timings["job"]), statistics.median(timings["direct"])
    print(f"shorts job via orvel-invoke: median {job_median:.3f} s over {a.reps} runs")
    print(f"same command lines directly: median {direct_median:.3f} s over {a.reps} runs")
    print(f"ratio of medians (job / direct): {job_median / direct_median:.3f}")


if __name__ == "__main__":
    main()
