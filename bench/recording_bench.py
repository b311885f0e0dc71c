#!/usr/bin/env python3
"""What recording costs, measured on the real binary with the main screen shown, headless:

  CPU time per fix (of the whole process, from the scheduler's counts in /proc) while fixes arrive at 1 fix a
  second and at 250 fixes a second on a pseudo-terminal, the log off, with the share of the UI
  thread (the main thread: parsing hand-over, recording, painting) and of the others (the serial
  reader); the form paints per fix, whole-form and partial ones (the session's "paints" step); and
  the wake-ups per fix of each side (the times a thread was put on a CPU: each costs CPU as well).

CPU time, not wall time, so a loaded machine changes the figures little; each rate runs several
times and the median and the smallest figure are shown.

Usage: bench/recording_bench.py [BUILD_FOLDER] [--runs N] [--screenshot PNG [--compare PNG]]
                                [--perf FOLDER]
  BUILD_FOLDER  default build; needs Morlenta and nmea-feeder built (Release for figures)
  --screenshot  also records a minute as fast as it goes and saves the main screen after it
  --compare     the screenshot must hold the same pixels as this one (another build's)
  BENCH_RATES   in the environment: the rates to run, "1 250" by default
  --perf        records a call-graph profile of each measured window into FOLDER (perf record)
"""
import argparse
import os
import signal
import statistics
import struct
import subprocess
import sys
import zlib

import program_bench as pb

RATES = tuple((r, n) for r, n in ((1, 60), (250, 5000)) if str(r) in os.environ.get("BENCH_RATES", "1 250").split())  # fixes a second, fixes measured


def thread_cpu_seconds(pid):
    """CPU time of the process's threads (all of them, the main one), to the nanosecond: the
    scheduler's own count, finer than the clock ticks of /proc/PID/stat. The threads alive now.
    Also how often each ran (its time slices: a wake-up each, which costs here as well)."""
    total = main = 0.0
    runs = main_runs = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            fields = open("/proc/%d/task/%s/schedstat" % (pid, tid)).read().split()
            ns, slices = int(fields[0]), int(fields[2])
        except (OSError, ValueError, IndexError):
            continue
        total += ns / 1e9
        runs += slices
        if int(tid) == pid:
            main = ns / 1e9
            main_runs = slices
    return total, main, runs, main_runs


def measure(rate, fixes, perf_folder=None, run=0):
    home = pb.Home()
    nmea = os.path.join(home.dir, "fixes.nmea")
    # Spare seconds after the measured ones, so the session never waits for a fix that is not sent.
    pb.hour_of_fixes(nmea, fixes + 3 + max(10, fixes // 10))
    feeder, pty = pb.feeder(nmea, "--speed", str(rate))
    home.registry(pty, 115200, log=False)
    p = home.start("fixes 3; paints; print start; fixes %d; paints; print end; wait 600000" % (fixes + 3))
    counts = []
    threads = []
    profiler = None
    for line in p.stdout:
        line = line.strip()
        if line.startswith("paints "):
            counts.append([int(v) for v in line.split()[1:]])
        elif line == "start":
            threads.append(thread_cpu_seconds(p.pid))
            if perf_folder:
                out = os.path.join(perf_folder, "perf-%d-%d.data" % (rate, run))
                profiler = subprocess.Popen(["perf", "record", "-q", "-g", "-F", "4000", "-o", out, "-p", str(p.pid)],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elif line == "end":
            threads.append(thread_cpu_seconds(p.pid))
            break
    if profiler:
        profiler.send_signal(signal.SIGINT)
        profiler.wait()
    pb.end(p)
    feeder.terminate()
    feeder.wait()
    home.close()
    if len(threads) != 2 or len(counts) != 2:
        sys.exit("recording_bench.py: the session at %d fixes/s did not finish" % rate)
    full = (counts[1][0] - counts[0][0]) / fixes
    partial = (counts[1][1] - counts[0][1]) / fixes
    return ((threads[1][0] - threads[0][0]) / fixes, full, partial, (threads[1][1] - threads[0][1]) / fixes,
            (threads[1][2] - threads[0][2]) / fixes, (threads[1][3] - threads[0][3]) / fixes)


def screenshot(path, seconds=60):
    """A minute of fixes recorded as fast as they come, then the main screen saved."""
    home = pb.Home()
    nmea = os.path.join(home.dir, "minute.nmea")
    # Five seconds without a fix first, which the program may miss while it starts, then exactly a
    # minute of fixes; the screenshot waits until the receiver is reported silent, so the screen
    # shows the same whenever it is taken.
    pb.hour_of_fixes(nmea, seconds)
    fixes = open(nmea).read()
    with open(nmea, "w", newline="") as out:
        for s in range(100):
            out.write(pb.sentence("GPRMC,07%02d%02d.00,V,,,,,,,140625,,,N" % (s // 60, s % 60)))
        out.write(fixes)
    feeder, pty = pb.feeder(nmea, "--speed", "20")
    home.registry(pty, 115200, log=False)
    p = home.start("fixes %d; wait 6000; screenshot %s; print done; exit" % (seconds - 10, os.path.abspath(path)))
    pb.wait_line(p, "done")
    p.communicate(timeout=60)
    feeder.terminate()
    feeder.wait()
    home.close()


def png_pixels(path):
    """Width, height and the unfiltered rows of an 8-bit, non-interlaced PNG (what the program writes)."""
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb_, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb_ and pa <= pc else up if pb_ <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def compare(a, b):
    """Whether two PNG files hold the same pixels, and how many pixels differ."""
    wa, ha, ca, ra = png_pixels(a)
    wb, hb, cb, rb = png_pixels(b)
    if (wa, ha, ca) != (wb, hb, cb):
        return False, "sizes %dx%d and %dx%d" % (wa, ha, wb, hb)
    differ = sum(1 for y in range(ha) for x in range(wa) if ra[y][x * ca:(x + 1) * ca] != rb[y][x * ca:(x + 1) * ca])
    return differ == 0, "%d" % differ


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--screenshot")
    parser.add_argument("--perf")
    parser.add_argument("--compare", help="a PNG the screenshot must equal pixel for pixel")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    build = os.path.abspath(args.build)
    pb.RUN = os.path.join(build, "run")
    pb.PROGRAM = os.path.join(pb.RUN, "Morlenta")
    pb.FEEDER = os.path.join(build, "tools", "nmea_feeder", "nmea-feeder")
    for tool in (pb.PROGRAM, pb.FEEDER):
        if not os.access(tool, os.X_OK):
            sys.exit("recording_bench.py: build %s first" % tool)
    if args.perf:
        os.makedirs(args.perf, exist_ok=True)
    for rate, fixes in RATES:
        results = [measure(rate, fixes, args.perf, run) for run in range(args.runs)]
        per_fix = sorted(r[0] * 1e3 for r in results)
        ui = statistics.median(r[3] * 1e3 for r in results)
        full = statistics.median(r[1] for r in results)
        partial = statistics.median(r[2] for r in results)
        runs = statistics.median(r[4] for r in results)
        ui_runs = statistics.median(r[5] for r in results)
        print("%3d fixes/s: CPU per fix %.3f ms (median of %d, smallest %.3f; runs %s); paints per fix: "
              "%.2f full, %.2f partial; UI thread %.3f ms, the other threads %.3f ms; wake-ups per fix: UI thread "
              "%.1f, the others %.1f"
              % (rate, statistics.median(per_fix), len(per_fix), per_fix[0], " ".join("%.3f" % v for v in per_fix),
                 full, partial, ui, statistics.median(per_fix) - ui, ui_runs, runs - ui_runs))
    if args.screenshot:
        screenshot(args.screenshot)
        print("main screen after a recorded minute: %s" % args.screenshot)
        if args.compare:
            same, different = compare(args.screenshot, args.compare)
            print("the same pixels as %s: %s (%s pixels differ)" % (args.compare, "yes" if same else "NO", different))
            if not same:
                sys.exit(1)


if __name__ == "__main__":
    main()
