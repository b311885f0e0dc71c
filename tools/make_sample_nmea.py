#!/usr/bin/env python3
"""Writes data/nmea/sample.nmea: a four-minute walk recorded at 1 Hz.

Each second holds RMC, GGA, GSA and three GSV sentences with correct checksums; the first seconds
have no fix yet (RMC status V, GGA quality 0) while the receiver acquires its satellites.
Deterministic: running it again gives the same file.  Usage: make_sample_nmea.py [output]
"""

import math
import os
import sys

START_LAT = 47.376900   # degrees north
START_LON = 8.541700    # degrees east
START_ALT = 408.0       # metres above the geoid
GEOID = 47.4            # geoid separation, metres
DATE = "140625"         # 14 June 2025
START = 8 * 3600 + 30 * 60  # 08:30:00 UTC
NO_FIX_SECONDS = 6
SECONDS = 240
EARTH_RADIUS = 6371000.0
KNOTS_PER_MS = 1.0 / 0.5144444444444445

# PRN, elevation and azimuth at the start (degrees), azimuth drift (degrees per minute), SNR (dB).
SATELLITES = [
    (2, 62, 118, 0.25, 44), (5, 48, 302, -0.20, 41), (7, 35, 51, 0.30, 39), (9, 12, 199, 0.15, 27),
    (13, 71, 244, -0.35, 46), (15, 27, 83, 0.10, 36), (18, 8, 331, 0.20, 22), (20, 55, 166, -0.15, 43),
    (24, 41, 12, 0.25, 40), (27, 5, 270, 0.30, 0), (29, 19, 140, -0.10, 31), (30, 33, 221, 0.20, 37),
]


def sentence(body):
    checksum = 0
    for octet in body.encode("ascii"):
        checksum ^= octet
    return "$%s*%02X\r\n" % (body, checksum)


def hhmmss(seconds):
    return "%02d%02d%02d.00" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def degrees_minutes(value, width):
    value = abs(value)
    whole = int(value)
    return "%0*d%07.4f" % (width, whole, (value - whole) * 60.0)


def satellites_at(second, fixed):
    rows = []
    for prn, elevation, azimuth, drift, snr in SATELLITES:
        azimuth = (azimuth + drift * second / 60.0) % 360
        if not fixed:
            # Acquiring: weaker signals, some not tracked yet.
            snr = snr - 12 - 3 * (NO_FIX_SECONDS - second) if snr and prn % 3 != 0 else 0
            snr = max(snr, 0)
        rows.append((prn, elevation, int(azimuth), snr))
    return rows


def used_prns(rows):
    tracked = [r for r in rows if r[3] >= 30]
    tracked.sort(key=lambda r: -r[1])
    return sorted(r[0] for r in tracked[:8])


def gsv(rows):
    out = []
    count = (len(rows) + 3) // 4
    for number in range(count):
        fields = ["GPGSV", str(count), str(number + 1), "%02d" % len(rows)]
        for prn, elevation, azimuth, snr in rows[number * 4:number * 4 + 4]:
            fields += ["%02d" % prn, "%02d" % elevation, "%03d" % azimuth, "%02d" % snr if snr else ""]
        out.append(sentence(",".join(fields)))
    return out


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "nmea", "sample.nmea")
    lat, lon = START_LAT, START_LON
    lines = []
    for second in range(SECONDS):
        time = hhmmss(START + second)
        fixed = second >= NO_FIX_SECONDS
        rows = satellites_at(second, fixed)
        if not fixed:
            lines.append(sentence("GPRMC,%s,V,,,,,,,%s,,,N" % (time, DATE)))
            lines.append(sentence("GPGGA,%s,,,,,0,00,99.99,,M,,M,," % time))
            lines.append(sentence("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99"))
            lines += gsv(rows)
            continue
        walked = second - NO_FIX_SECONDS
        speed = 1.35 + 0.25 * math.sin(walked / 23.0)  # metres per second
        heading = (75.0 + 50.0 * math.sin(walked / 41.0) + 0.9 * walked) % 360.0
        altitude = START_ALT + 6.0 * math.sin(walked / 57.0) + 0.01 * walked
        hdop = 1.6 if walked < 5 else 0.9 + 0.1 * math.sin(walked / 13.0)
        used = used_prns(rows)
        lat_text = degrees_minutes(lat, 2) + ",N"
        lon_text = degrees_minutes(lon, 3) + ",E"
        lines.append(sentence("GPRMC,%s,A,%s,%s,%.2f,%.1f,%s,,,A" % (
            time, lat_text, lon_text, speed * KNOTS_PER_MS, heading, DATE)))
        lines.append(sentence("GPGGA,%s,%s,%s,1,%02d,%.2f,%.1f,M,%.1f,M,," % (
            time, lat_text, lon_text, len(used), hdop, altitude, GEOID)))
        prns = ["%02d" % p for p in used] + [""] * (12 - len(used))
        lines.append(sentence("GPGSA,A,3,%s,%.2f,%.2f,%.2f" % (",".join(prns), hdop * 1.7, hdop, hdop * 1.4)))
        lines += gsv(rows)
        # On to the next second's position.
        north = speed * math.cos(math.radians(heading))
        east = speed * math.sin(math.radians(heading))
        lat += math.degrees(north / EARTH_RADIUS)
        lon += math.degrees(east / (EARTH_RADIUS * math.cos(math.radians(lat))))
    with open(target, "w", newline="") as out:
        out.write("".join(lines))


if __name__ == "__main__":
    main()
