#!/usr/bin/env python3
"""The glyph-table check holds on the committed glyph data and names the
statement that a changed font breaks."""
import contextlib
import io
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_glyph_table as table  # noqa: E402

ROOT = os.path.dirname(HERE)
PRINTABLE = range(33, 127)


def bolder(g):
    return tuple((b | b >> 1) & 0xFF for b in g)


def _copy(fonts, dst, src, codes):
    for c in codes:
        fonts[dst][c] = fonts[src][c]


# name: (change to the fonts, a phrase of the problem it must raise)
CASES = {
    "font 8 as light as font 18": (lambda F: _copy(F, 8, 18, PRINTABLE), "font 8 is not the heaviest"),
    "font 18 as heavy as font 2": (lambda F: _copy(F, 18, 2, PRINTABLE), "font 18 is not the lightest"),
    "font 14 with font 4's box drawing": (lambda F: _copy(F, 14, 4, range(176, 224)),
                                          "font 14: 55 codes equal to font 4, at most 20"),
    "font 15 with font 20's upper half": (lambda F: _copy(F, 15, 20, range(128, 256)),
                                          "codes equal to font 20, at most 32"),
    "a blank code with ink": (lambda F: F[5].__setitem__(32, (0,) * 15 + (1,)), "font 5: glyph 32 has ink"),
    "an empty letter": (lambda F: F[3].__setitem__(66, (0,) * 16), "font 3: glyph 66 is blank"),
    "font 16 no longer font 9": (lambda F: F[16].__setitem__(100, F[2][100]),
                                 "font 16: 255 codes equal to font 9, all 256 required"),
    "font 10 equal to font 7 in code 154": (lambda F: _copy(F, 10, 7, [154]), "fonts 7 and 10 differ"),
    "glyph 186 of font 2 changed": (lambda F: F[2].__setitem__(186, (0x67,) + (0x66,) * 15), "glyph 186"),
    "glyph 65 of font 6 upright": (lambda F: _copy(F, 6, 5, [65]), "font 6: glyph 65"),
    "font 9 with double stems": (lambda F: F.__setitem__(9, [bolder(g) for g in F[9]]),
                                 "in 2x2 blocks, most strokes are not one pixel wide"),
    "font 5 bolder": (lambda F: F.__setitem__(5, [bolder(g) for g in F[5]]), "font 5: ink"),
    "font 11 capitals two rows lower": (lambda F: F[11].__setitem__(
        slice(66, 91), [(0, 0) + g[:14] for g in F[11][66:91]]), "font 11: capitals end"),
}


class GlyphTableCheck(unittest.TestCase):
    def setUp(self):
        self.fonts, problems = table.read_glyph_data(os.path.join(ROOT, "fonts", "glyph_data.inc"))
        self.assertEqual(problems, [])
        self.builtin = table.read_builtin(os.path.join(ROOT, "screen", "builtin_font.inc"))

    def problems(self):
        with contextlib.redirect_stdout(io.StringIO()):
            return table.check(self.fonts, self.builtin)

    def test_the_committed_data_holds_the_table(self):
        self.assertEqual(self.problems(), [])

    def test_a_broken_statement_is_named(self):
        original = {f: list(g) for f, g in self.fonts.items()}
        for name, (change, phrase) in CASES.items():
            with self.subTest(change=name):
                self.fonts = {f: list(g) for f, g in original.items()}
                change(self.fonts)
                found = self.problems()
                self.assertTrue(any(phrase in p for p in found), "%r not in %s" % (phrase, found))


if __name__ == "__main__":
    unittest.main(verbosity=1)
