#!/usr/bin/env python3
"""The program's own figures, measured on the real binary, headless, in a temporary home:

  start-up   time from process start to " load total: " (the log) and to the first frame
             (the session's first step, which plays once the screen is composed and the loop idle)
  memory     resident memory after an hour of 1 Hz fixes (replayed as fast as the line takes
             them), and with a 24-hour track reopened from today's files
  cpu        CPU time per fix while recording at 1 Hz

Usage: bench/program_bench.py [BUILD_FOLDER] (default build); needs Morlenta, nmea-feeder and
make_day_track built.
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUN = os.path.join(BUILD, "run")
PROGRAM = os.path.join(RUN, "Morlenta")
FEEDER = os.path.join(BUILD, "tools", "nmea_feeder", "nmea-feeder")
MAKE_DAY = os.path.join(BUILD, "bench", "make_day_track")
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "nmea", "sample.nmea")
TICKS = os.sysconf("SC_CLK_TCK")


def sentence(body):
    check = 0
    for c in body.encode():
        check ^= c
    return "$%s*%02X\r\n" % (body, check)


def hour_of_fixes(path, seconds):
    """One RMC and one GGA a second along a straight walk, 2025-06-14 from 08:00 UTC."""
    with open(path, "w", newline="") as out:
        for s in range(seconds):
            t = 8 * 3600 + s
            hms = "%02d%02d%02d.00" % (t // 3600, t // 60 % 60, t % 60)
            lon = 10.0 + s * 1.4 / 111319.49
            lon_text = "%03d%07.4f" % (int(lon), (lon - int(lon)) * 60)
            out.write(sentence("GPRMC,%s,A,5000.0000,N,%s,E,2.7,90.0,140625,,,A" % (hms, lon_text)))
            out.write(sentence("GPGGA,%s,5000.0000,N,%s,E,1,08,1.0,%.1f,M,47.0,M,," % (hms, lon_text, 300 + s % 50)))


class Home:
    """A program folder with the built data, a registry, documents; the log on."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="morlenta-bench-")
        shutil.copytree(os.path.join(RUN, "skins"), os.path.join(self.dir, "skins"))
        for f in ("English.lng", "German.lng", "portal.txt"):
            shutil.copy(os.path.join(RUN, f), self.dir)
        os.makedirs(os.path.join(self.dir, "docs"))
        self.env = dict(os.environ, MORLENTA_APP_PATH=self.dir, MORLENTA_STATE_PATH=self.dir,
                        MORLENTA_REGISTRY=os.path.join(self.dir, "registry"),
                        MORLENTA_DOCUMENTS=os.path.join(self.dir, "docs"), MORLENTA_STORAGE_CARDS="",
                        XDG_RUNTIME_DIR=self.dir, MORLENTA_INSTANCE_NAMESPACE="bench", MORLENTA_BACKEND="headless",
                        TZ="UTC")
        self.registry("")

    def registry(self, port, baud=4800, log=True):
        text = '[HKEY_CURRENT_USER\\Software\\Ostrel]\n"Log"=dword:%d\n' % (1 if log else 0)
        if port:
            text += ('[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS]\n"port"=string:"COM4:"\n"baudrate"=dword:%d\n'
                     '[HKEY_CURRENT_USER\\Software\\Ostrel\\GPS\\Ports]\n"COM4:"=string:"%s"\n' % (baud, port))
        with open(self.env["MORLENTA_REGISTRY"], "w") as f:
            f.write(text)

    def log(self):
        path = os.path.join(self.dir, "Morlenta.txt")
        return open(path, "rb").read().decode("utf-16-le", "replace") if os.path.exists(path) else ""

    def start(self, session):
        env = dict(self.env, MORLENTA_SESSION=session)
        return subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, text=True)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def feeder(path, *options):
    p = subprocess.Popen([FEEDER, *options, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return p, p.stdout.readline().strip()


def wait_line(process, text):
    for line in process.stdout:
        if line.strip() == text:
            return True
    return False


def rss_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def end(process):
    process.send_signal(signal.SIGTERM)
    process.communicate(timeout=60)


def startup(runs=7):
    load_total, first_frame = [], []
    for _ in range(runs):
        home = Home()
        began = time.monotonic()
        p = home.start("print frame; exit")
        wait_line(p, "frame")
        first_frame.append(time.monotonic() - began)
        p.communicate(timeout=60)
        m = re.search(r" load total: ([0-9.]+)", home.log())
        load_total.append(float(m.group(1)))
        home.close()
    return statistics.median(load_total), statistics.median(first_frame)


def hour_memory(seconds=3600):
    home = Home()
    nmea = os.path.join(home.dir, "hour.nmea")
    hour_of_fixes(nmea, seconds)
    # 60 seconds of recording a second: the line at 57600 bit/s keeps up, nothing is dropped.
    f, pty = feeder(nmea, "--speed", "60")
    home.registry(pty, 57600)
    p = home.start("fixes %d; print done; wait 600000" % (seconds - 60))
    began = time.monotonic()
    wait_line(p, "done")
    took = time.monotonic() - began
    rss = rss_kib(p.pid)
    end(p)
    f.terminate()
    f.wait()
    home.close()
    return rss, took


def day_memory(hours=24):
    home = Home()
    out = subprocess.run([MAKE_DAY, home.dir, str(hours)], capture_output=True, text=True, check=True)
    points = int(out.stdout.split()[0])
    p = home.start("print up; wait 2000; print measured; wait 600000")
    wait_line(p, "measured")
    rss = rss_kib(p.pid)
    m = re.search(r" load7: ([0-9.]+)", home.log())
    end(p)
    home.close()
    return rss, points, float(m.group(1)) if m else float("nan")


def cpu_per_fix(fixes=60):
    home = Home()
    f, pty = feeder(SAMPLE)
    home.registry(pty)
    p = home.start("fixes 3; print start; fixes %d; print end; wait 600000" % (fixes + 3))
    wait_line(p, "start")
    a = cpu_seconds(p.pid)
    wait_line(p, "end")
    b = cpu_seconds(p.pid)
    end(p)
    f.terminate()
    f.wait()
    home.close()
    return (b - a) / fixes


def main():
    sys.stdout.reconfigure(line_buffering=True)
    for tool in (PROGRAM, FEEDER, MAKE_DAY):
        if not os.access(tool, os.X_OK):
            sys.exit("program_bench.py: build %s first" % tool)
    load_total, first_frame = startup()
    print("start-up: load total %.1f ms, first frame %.1f ms (medians of 7)" % (load_total * 1e3, first_frame * 1e3))
    rss, took = hour_memory()
    print("memory after an hour of 1 Hz fixes: %d KiB resident (replayed in %.0f s)" % (rss, took))
    rss, points, reopen = day_memory()
    print("memory with a 24-hour track reopened (%d points): %d KiB resident; reopening and GPS start %.0f ms"
          % (points, rss, reopen * 1e3))
    print("CPU per fix at 1 Hz: %.2f ms" % (cpu_per_fix() * 1e3))


if __name__ == "__main__":
    main()
