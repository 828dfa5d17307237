#!/usr/bin/env python3
"""Renders the shard emblem (emblem.svg) into the icon files the launcher embeds:
tarvex-icon.png (1024x1024 RGBA) and tarvex-icon.ico (256, 64, 48, 32, 24, 16;
32-bit bitmaps with an AND mask, as Windows expects in an icon resource).

Needs rsvg-convert (Debian: librsvg2-bin). Usage: make_icons.py [out_dir]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICO_SIZES = [256, 64, 48, 32, 24, 16]
PNG_SIG = b"\x89PNG\r\n\x1a\n"


def render(svg, size, path):
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png", "-o", path, svg],
                   check=True)


def png_chunks(data):
    if data[:8] != PNG_SIG:
        raise ValueError("not a PNG")
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def decode_rgba(data):
    """Returns (width, height, rows of RGBA bytes) of an 8-bit RGBA PNG."""
    idat = b""
    width = height = None
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, ctype, interlace) != (8, 6, 0):
                raise ValueError("expected 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_png(width, height, rows):
    # Only the chunks a reader needs; filter "up" suits the smooth gradients.
    raw, prev = bytearray(), bytes(width * 4)
    for row in rows:
        raw.append(2)
        raw += bytes((x - y) & 255 for x, y in zip(row, prev))
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return PNG_SIG + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def ico_image(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom-up
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    body = bytes(pixels) + bytes(mask)
    header = header[:20] + struct.pack("<I", len(body)) + header[24:]
    return header + body


def encode_ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, rows in images:
        blob = ico_image(size, rows)
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "app", "config", "icons")
    os.makedirs(out_dir, exist_ok=True)
    svg = os.path.join(HERE, "emblem.svg")
    with tempfile.TemporaryDirectory() as tmp:
        def rendered(size):
            path = os.path.join(tmp, f"{size}.png")
            render(svg, size, path)
            with open(path, "rb") as f:
                return decode_rgba(f.read())

        w, h, rows = rendered(1024)
        with open(os.path.join(out_dir, "tarvex-icon.png"), "wb") as f:
            f.write(encode_png(w, h, rows))
        images = [(size, rendered(size)[2]) for size in ICO_SIZES]
        with open(os.path.join(out_dir, "tarvex-icon.ico"), "wb") as f:
            f.write(encode_ico(images))


if __name__ == "__main__":
    main()
