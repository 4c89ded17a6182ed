#!/usr/bin/env python3
"""Draws the program's icon, a small floppy disk, and writes it as res/toruvo.ico.

The icon holds two images, 16x16 and 32x32, each a 32-bit BGRA bitmap with its AND mask,
drawn from the same shapes scaled to the size. Run: python3 res/make_icon.py [out.ico]
"""
import struct
import sys

BODY = (40, 70, 150, 255)      # blue plastic (R, G, B, A)
EDGE = (20, 35, 80, 255)       # darker outline
SHUTTER = (190, 195, 205, 255)  # metal shutter
SLOT = (60, 60, 70, 255)        # the window in the shutter
LABEL = (250, 250, 245, 255)    # paper label
LINE = (150, 150, 200, 255)     # ruled lines on the label
CLEAR = (0, 0, 0, 0)


def pixel(x, y, n):
    """Colour of pixel (x, y) of an n x n icon; shapes are given on a 16-unit grid."""
    u = 16.0 / n
    fx, fy = (x + 0.5) * u, (y + 0.5) * u
    if not (1 <= fx < 15 and 1 <= fy < 15):
        return CLEAR
    if fx >= 13.5 and fy < 2.5:         # the cut corner at the top right
        return CLEAR
    if fx < 1 + u or fx >= 15 - u or fy < 1 + u or fy >= 15 - u:
        return EDGE
    if 4 <= fx < 11 and fy < 6:         # shutter at the top
        if 8 <= fx < 10 and 2 <= fy < 5:
            return SLOT
        return SHUTTER
    if 3 <= fx < 13 and 8 <= fy < 15 - u:  # label at the bottom
        if int(fy * n / 16) % max(1, n // 8) == 0 and fy >= 9.5 and 4 <= fx < 12:
            return LINE
        return LABEL
    return BODY


def image(n):
    rows = []
    for y in range(n - 1, -1, -1):      # bottom-up rows
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            rows.append(struct.pack("BBBB", b, g, r, a))
    xor = b"".join(rows)
    stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for y in range(n - 1, -1, -1):
        bits = bytearray(stride)
        for x in range(n):
            if pixel(x, y, n)[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "res/toruvo.ico"
    sizes = [16, 32]
    images = [image(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
