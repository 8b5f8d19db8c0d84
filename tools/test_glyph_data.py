#!/usr/bin/env python3
"""Checks on the glyph data the generator writes that a reader would notice:
glyphs that read as another character, broken strokes, box drawing that no
longer joins.

Usage: test_glyph_data.py [GLYPH_DATA.inc]   (default: run the generator)
"""
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_glyph_data  # noqa: E402
from make_builtin_font import builtin_glyphs  # noqa: E402

FONTS = range(2, 21)
# slanted faces: font -> (font of the upright source glyphs or None for the
# built-in font, the codes made by slanting)
SLANTED = {6: (None, sorted(set(make_glyph_data.PRINTABLE + make_glyph_data.ACCENTED) - {65})),
           14: (4, [c for c in make_glyph_data.PRINTABLE if c != 65])}


def load(path):
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    except OSError as e:
        sys.exit("%s: %s" % (path, e.strerror))
    vals = [int(v, 16) for v in re.findall(r"&[Hh]([0-9A-F]{2}),", text)]
    if len(vals) != 19 * 4096:
        sys.exit("%s: %d glyph items, %d expected" % (path, len(vals), 19 * 4096))
    return {f: [vals[(f - 2) * 4096 + c * 16:(f - 2) * 4096 + c * 16 + 16] for c in range(256)] for f in FONTS}


def pixels(g):
    return {(r, k) for r in range(16) for k in range(8) if g[r] >> (7 - k) & 1}


def components(g):
    """The glyph's ink split into 8-connected parts."""
    left, parts = pixels(g), []
    while left:
        todo, part = [left.pop()], set()
        while todo:
            r, k = todo.pop()
            part.add((r, k))
            for dr in (-1, 0, 1):
                for dk in (-1, 0, 1):
                    if (r + dr, k + dk) in left:
                        left.remove((r + dr, k + dk))
                        todo.append((r + dr, k + dk))
        parts.append(part)
    return parts


def bottom(g):
    return max(r for r in range(16) if g[r])


def edges(g):
    """Which cell edges the glyph's ink touches."""
    return {"top": bool(g[0]), "bottom": bool(g[15]),
            "left": any(b & 0x80 for b in g), "right": any(b & 1 for b in g)}


class GlyphFaces(unittest.TestCase):
    fonts = None
    builtin = None

    def test_printable_glyphs_differ_within_a_font(self):
        for f in FONTS:
            seen = {}
            for c in range(33, 127):
                with self.subTest(font=f, code=c):
                    g = tuple(self.fonts[f][c])
                    self.assertNotIn(g, seen, "%r looks like %r" % (chr(c), chr(seen.get(g, 32))))
                    seen[g] = c

    def test_equals_sign_has_two_bars(self):
        for f in FONTS:
            with self.subTest(font=f):
                parts = components(self.fonts[f][ord("=")])
                self.assertEqual(len(parts), 2)
                rows = [{r for r, _ in p} for p in parts]
                self.assertFalse(rows[0] & rows[1], "the bars share a row")

    def test_full_stop_stands_on_the_baseline(self):
        for f in FONTS:
            g = self.fonts[f]
            for ch in "onx":
                with self.subTest(font=f, letter=ch):
                    self.assertEqual(bottom(g[ord(".")]), bottom(g[ord(ch)]))

    def test_box_drawing_touches_the_builtin_edges(self):
        for f in FONTS:
            for c in range(179, 219):
                with self.subTest(font=f, code=c):
                    self.assertEqual(edges(self.fonts[f][c]), edges(self.builtin[c]))

    def test_box_lines_tile(self):
        for f in FONTS:
            g = self.fonts[f]
            for c in (179, 186):
                with self.subTest(font=f, code=c, stacks="vertically"):
                    self.assertEqual(g[c][0], g[c][15])
            for c in (196, 205):
                with self.subTest(font=f, code=c, stacks="horizontally"):
                    self.assertEqual([b >> 7 for b in g[c]], [b & 1 for b in g[c]])

    def test_dots_of_i_and_j_stand_no_higher_than_the_capitals(self):
        for f in (7, 10, 19):
            g = self.fonts[f]
            cap_top = min(min(r for r in range(16) if g[c][r]) for c in range(65, 91))
            for ch in "ij":
                with self.subTest(font=f, letter=ch):
                    self.assertGreaterEqual(min(r for r in range(16) if g[ord(ch)][r]), cap_top)

    def test_squeeze_never_moves_ink_out_of_the_cell(self):
        tilde = [0x60, 0x92, 0x0C] + [0] * 13
        caret = [0x10, 0x28, 0x44, 0x82] + [0] * 12
        for g in (tilde, caret):
            with self.subTest(glyph=g[:4]):
                out = make_glyph_data.squeeze(g, 13, 2, (1, 4), 12, (5, 13))
                self.assertEqual(sorted(b for b in out if b), sorted(b for b in g if b))

    def test_heavier_keeps_gaps_and_counters(self):
        # glyph rows from row 5, and the rows that must come out unchanged
        cases = {"e": ([0x7C, 0xC6, 0xC6, 0xFE, 0xC0, 0xC0, 0xC6, 0x7C], [6, 7]),
                 "*": ([0x66, 0x3C, 0xFF, 0xFF, 0x3C, 0x66, 0x66], [9, 10]),
                 "#": ([0x6C, 0x6C, 0xFE, 0xFE, 0x6C, 0x6C, 0x6C, 0xFE, 0xFE, 0x6C], [9, 10]),
                 "=": ([0x7E, 0x7E, 0, 0x7E, 0x7E], [7])}
        for name, (rows, kept) in cases.items():
            with self.subTest(glyph=name):
                g = [0] * 5 + rows + [0] * (11 - len(rows))
                out = make_glyph_data.heavier(g)
                self.assertEqual([out[r] for r in kept], [g[r] for r in kept])

    def test_heavier_doubles_a_bar_on_the_last_row_upwards(self):
        # rows from row 10 in, rows from row 10 out
        cases = {"_": ([0, 0, 0, 0, 0xFE], [0, 0, 0, 0xFE, 0xFE]),
                 "L": ([0x60, 0x60, 0x60, 0x60, 0x7E], [0x60, 0x60, 0x60, 0x7E, 0x7E]),
                 "= one row apart": ([0, 0, 0x7E, 0, 0x7E], [0, 0, 0x7E, 0, 0x7E])}
        for name, (rows, want) in cases.items():
            with self.subTest(glyph=name):
                out = make_glyph_data.heavier([0] * 10 + rows + [0])
                self.assertEqual(out[10:15], want)
                self.assertEqual(out[:10] + out[15:], [0] * 11)

    def test_slant_keeps_strokes_joined(self):
        for f, (src, codes) in SLANTED.items():
            upright = self.builtin if src is None else self.fonts[src]
            for c in codes:
                with self.subTest(font=f, code=c):
                    # pieces may join (the dot of a zero), but none may break apart
                    self.assertLessEqual(len(components(self.fonts[f][c])), len(components(upright[c])))


def main():
    if len(sys.argv) > 1:
        GlyphFaces.fonts = load(sys.argv.pop(1))
    else:
        GlyphFaces.fonts = make_glyph_data.finish(make_glyph_data.make_fonts())
    GlyphFaces.builtin = builtin_glyphs()
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
