#!/usr/bin/env python3
"""Renders the embedded fonts to a PNG sheet for looking at them.

Usage: font_sheet.py OUTPUT.png [--fonts 2,3,...] [--scale N] [--about]

Without --about: for each font a caption, its 256 glyphs in two rows of 128
and a line of sample text. With --about: the about text of the showcase in
each listed font at double height (every glyph row twice), as the program
shows fonts 22 to 27.
"""
import os
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = "Galdowen - Fennimoral's x-gram checker, KOLVEX 0123456789 (a+b)*c=d; ~!?"
ABOUT = ("Galdowen - Fennimoral's x-gram checker, it means an axe cutting evil/ignorance - "
         "the only linguistic tool able to create KOLVEX (a word in its x-gram environment) structure.")


def load_fonts(path):
    items = re.findall(r"&[Hh]([0-9A-F]{2}),", open(path, encoding="latin-1").read())
    vals = [int(v, 16) for v in items]
    return {2 + f: [vals[f * 4096 + c * 16:f * 4096 + c * 16 + 16] for c in range(256)]
            for f in range(len(vals) // 4096)}


def load_builtin(path):
    vals = [int(v, 16) for v in re.findall(r"0x([0-9A-F]{2})", open(path).read())]
    return [vals[c * 16:c * 16 + 16] for c in range(256)]


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(b"\xff" * (width * height * 3))

    def glyph(self, x, y, rows, colour=(0, 0, 0), yscale=1):
        for r, b in enumerate(rows):
            for k in range(8):
                if b >> (7 - k) & 1:
                    for d in range(yscale):
                        yy, xx = y + r * yscale + d, x + k
                        if 0 <= xx < self.w and 0 <= yy < self.h:
                            i = (yy * self.w + xx) * 3
                            self.px[i:i + 3] = bytes(colour)

    def text(self, x, y, s, font, colour=(0, 0, 0), yscale=1):
        for i, ch in enumerate(s.encode("latin-1")):
            self.glyph(x + 8 * i, y, font[ch], colour, yscale)

    def band(self, y, h, colour):
        for yy in range(y, min(y + h, self.h)):
            self.px[yy * self.w * 3:(yy + 1) * self.w * 3] = bytes(colour) * self.w

    def save(self, path, scale):
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        raw = bytearray()
        for y in range(self.h):
            row = self.px[y * self.w * 3:(y + 1) * self.w * 3]
            wide = bytes(b for x in range(self.w) for _ in range(scale) for b in row[x * 3:x * 3 + 3])
            for _ in range(scale):
                raw += b"\0" + wide
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w * scale, self.h * scale, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    out = args.pop(0)
    fonts = load_fonts(os.path.join(ROOT, "fonts", "glyph_data.inc"))
    builtin = load_builtin(os.path.join(ROOT, "screen", "builtin_font.inc"))
    chosen = sorted(fonts)
    scale = 1
    about = "--about" in args
    if "--fonts" in args:
        chosen = [int(v) for v in args[args.index("--fonts") + 1].split(",")]
    if "--scale" in args:
        scale = int(args[args.index("--scale") + 1])
    if about:
        # the about text wraps at 100 columns, each line 32 pixels tall
        lines = [ABOUT[i:i + 100] for i in range(0, len(ABOUT), 100)]
        block = 16 + 32 * len(lines) + 8
        canvas = Canvas(808, block * len(chosen))
        for n, f in enumerate(chosen):
            y = n * block
            canvas.text(0, y, "font %d at double height" % f, builtin, (160, 0, 0))
            for i, line in enumerate(lines):
                canvas.text(0, y + 16 + 32 * i, line, fonts[f], yscale=2)
    else:
        block = 16 + 32 + 16 + 12
        canvas = Canvas(1032, block * len(chosen))
        for n, f in enumerate(chosen):
            y = n * block
            canvas.band(y + 16, 32, (236, 236, 244))
            canvas.text(0, y, "font %d" % f, builtin, (160, 0, 0))
            for c in range(256):
                canvas.glyph(4 + 8 * (c % 128), y + 16 + 16 * (c // 128), fonts[f][c])
            canvas.text(4, y + 48, SAMPLE, fonts[f])
    canvas.save(out, scale)


if __name__ == "__main__":
    main()
