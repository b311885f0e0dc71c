#!/usr/bin/env python3
"""Draws the launcher's splash picture, splash.bmp: the program's name over a recorded track on a
map tile, as an uncompressed 24-bit bitmap. Usage: make_splash.py OUTPUT"""
import math
import struct
import sys

WIDTH, HEIGHT = 200, 150
BLUE, GRID, WHITE = (0x1F, 0x5F, 0x8B), (0x2F, 0x74, 0xA4), (0xFF, 0xFF, 0xFF)
ORANGE, GREEN, RED = (0xF3, 0x9C, 0x12), (0x2E, 0xCC, 0x71), (0xE7, 0x4C, 0x3C)

# The letters of the name, 5 x 7 cells each.
FONT = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}

pixels = [[WHITE] * WIDTH for _ in range(HEIGHT)]


def put(x, y, colour):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
        pixels[y][x] = colour


def rect(x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(x, y, colour)


def disc(cx, cy, r, colour):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(x, y, colour)


def thick_line(points, r, colour):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        steps = max(1, int(math.hypot(bx - ax, by - ay)))
        for i in range(steps + 1):
            t = i / steps
            disc(ax + (bx - ax) * t, ay + (by - ay) * t, r, colour)


def text(s, x, y, scale, colour):
    for letter in s:
        for row, bits in enumerate(FONT[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale


# The map tile with its grid, and the track from its start to a pushpin.
rect(0, 0, WIDTH, 104, BLUE)
for g in (25, 50, 75):
    rect(0, g, WIDTH, g + 2, GRID)
for g in (50, 100, 150):
    rect(g, 0, g + 2, 104, GRID)
track = [(28 + i * 1.4, 86 - 50 * (i / 100) - 12 * math.sin(i / 16)) for i in range(0, 101, 4)]
thick_line(track, 5, WHITE)
thick_line(track, 3, ORANGE)
disc(track[0][0], track[0][1], 6, WHITE)
disc(track[0][0], track[0][1], 4, GREEN)
px, py = track[-1]
for y in range(int(py) - 20, int(py) + 1):  # the pin's point widens up to its head
    half = 7 * (py - y) / 20
    for x in range(int(px - 8), int(px + 9)):
        if abs(x + 0.5 - px) <= half:
            put(x, y, RED)
disc(px, py - 20, 8, RED)
disc(px, py - 20, 3, WHITE)
text("MORLENTA", (WIDTH - (8 * 18 - 3)) // 2, 116, 3, BLUE)

# A bottom-up 24-bit bitmap: rows padded to 4 octets.
row_size = (WIDTH * 3 + 3) // 4 * 4
data = bytearray()
for y in range(HEIGHT - 1, -1, -1):
    row = bytearray()
    for r, g, b in pixels[y]:
        row += bytes((b, g, r))
    data += row + bytes(row_size - len(row))
header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)))
    out.write(header + data)
