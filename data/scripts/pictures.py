#!/usr/bin/env python3
"""Renders the SVG picture sources into the PNG files the skins load, and the splash BMP.

    pictures.py render OUTDIR SVG...   stem.png and stem_x2.png (scale 2) for each SVG; a picture
                                       with transparent pixels also gets its alpha picture
                                       stem_8.png / stem_x2_8.png (grey: the opacity), since the
                                       skin loader blends only through an "_8" picture
    pictures.py render1 OUTDIR SVG...  stem.png (and stem_8.png) at scale 1 only: pictures outside
                                       the skins, which the program loads at scale 1
    pictures.py bmp SVG OUT.bmp        a 24-bit BMP over white (the launcher's splash)

rsvg-convert (Debian's librsvg2-bin) draws; the PNG reading and writing needs only the standard
library.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def rsvg(svg, zoom):
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-z", str(zoom), "-o", tmp, svg], check=True)
        with open(tmp, "rb") as f:
            return f.read()
    finally:
        os.unlink(tmp)


def read_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, "unexpected PNG layout"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if bpp == 3:
            line = bytearray(b for j in range(width) for b in (*line[3 * j:3 * j + 3], 255))
        rows.append(bytes(line))
    return width, height, rows


def write_png(path, width, height, rows, ctype):
    """Rows of RGB (ctype 2) or grey (ctype 0) bytes, filter 0."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + r for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, ctype, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def render(outdir, svg, scales=((1, ""), (2, "_x2"))):
    stem = os.path.splitext(os.path.basename(svg))[0]
    for zoom, suffix in scales:
        width, height, rows = read_png(rsvg(svg, zoom))
        colour = [bytes(b for j in range(width) for b in r[4 * j:4 * j + 3]) for r in rows]
        alpha = [bytes(r[4 * j + 3] for j in range(width)) for r in rows]
        write_png(os.path.join(outdir, stem + suffix + ".png"), width, height, colour, 2)
        alpha_path = os.path.join(outdir, stem + suffix + "_8.png")
        if any(a != 255 for r in alpha for a in r):
            write_png(alpha_path, width, height, alpha, 0)
        elif os.path.exists(alpha_path):
            os.unlink(alpha_path)


def write_bmp(svg, out):
    width, height, rows = read_png(rsvg(svg, 1))
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for r in reversed(rows):  # bottom-up
        line = bytearray()
        for j in range(width):
            red, green, blue, a = r[4 * j:4 * j + 4]
            over = lambda c: (c * a + 255 * (255 - a)) // 255  # over white
            line += bytes((over(blue), over(green), over(red)))
        pixels += line + b"\x00" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(out + ".tmp", "wb") as f:
        f.write(header + info + pixels)
    os.replace(out + ".tmp", out)


def main(argv):
    if len(argv) >= 3 and argv[0] in ("render", "render1"):
        os.makedirs(argv[1], exist_ok=True)
        for svg in argv[2:]:
            if argv[0] == "render":
                render(argv[1], svg)
            else:
                render(argv[1], svg, ((1, ""),))
        return 0
    if len(argv) == 3 and argv[0] == "bmp":
        write_bmp(argv[1], argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
