#!/usr/bin/env python3
"""Checks the embedded glyph data against the glyph-data property table: the
text form, the blank and fixed glyphs, the equal blocks, the codes shared
with the built-in font and with other fonts, ink, paired share, capital rows,
and the heaviest and lightest face.

Usage: check_glyph_table.py [GLYPH_DATA.inc [BUILTIN_FONT.inc]]
(default: fonts/glyph_data.inc and screen/builtin_font.inc of this tree)

Paired counts the ink of horizontal strokes as paired whatever their
thickness, so "most strokes are one pixel wide" is measured on its own: the
share of ink in a 2x2 block of ink, which a stroke one pixel wide in any
direction never makes.

Prints the measured figures beside the table's and every statement that does
not hold; exits 1 when one does not. Exact statements (text form, blanks,
glyph 65, glyphs 1 and 186 of font 2, equal blocks, the codes where fonts 7
and 10 differ, "at most", the heaviest and the lightest face, the built-in
font's own figures) must hold exactly; the fonts' measured figures within
these tolerances:
"""
import os
import re
import sys

INK_TOLERANCE = 0.10      # ink within 10 % of the table's figure
PAIRED_TOLERANCE = 8      # paired share within 8 percentage points
CAPITAL_ROWS_TOLERANCE = 1  # first and last capital rows within one row of the table's range
SHARED_TOLERANCE = (0.25, 12)  # equal-code counts within a quarter of the table's count or 12 codes
THICK_BELOW = 50          # "most strokes one pixel wide": less than half the ink in 2x2 blocks

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTS = range(2, 21)
BUILTIN_A = "00 00 10 38 6C C6 C6 FE C6 C6 C6 C6 00 00 00 00"

# The table, one row per font: codes equal to the built-in font; codes equal
# to other fonts ({font: count}, "all" for the whole block, or ("at most", n)
# over every other font); ink; paired %; capitals (first rows, last rows);
# glyph 65 (row bytes, "font N" or "builtin").
TABLE = {
    2: (42, {3: 168, 17: 161}, 2732, 99, (2, 2), (11, 13), "00 00 7C C6 C6 C6 C6 C6 FF C6 C6 C6 00 00 00 00"),
    3: (47, {2: 168}, 2716, 97, (2, 2), (11, 13), "font 2"),
    4: (19, ("at most", 23), 2296, 76, (1, 3), (11, 13), "00 00 10 18 3C 24 24 26 7A 42 42 43 61 61 00 00"),
    5: (178, {6: 105}, 2697, 99, (2, 2), (11, 13), "builtin"),
    6: (117, {5: 105}, 2561, 94, (1, 2), (11, 13), "00 00 0C 1C 3C 6C CC FC CC CC CC CE 00 00 00 00"),
    7: (8, {10: 252, 19: 173}, 1946, 42, (2, 2), (12, 14), "00 00 70 10 28 28 28 44 44 7C 82 82 C6 00 00 00"),
    8: (63, {20: 74}, 3439, 100, (2, 2), (12, 14), "00 00 10 38 7C EE C6 C6 C6 FE FE C6 C6 00 00 00"),
    9: (8, {16: "all", 7: 162}, 1894, 38, (2, 2), (12, 14), "00 00 10 10 28 28 28 44 44 7C 82 82 82 00 00 00"),
    10: (8, {7: 252}, 1946, 42, (2, 2), (12, 14), "font 7"),
    11: (43, {12: "all"}, 2650, 89, (2, 2), (11, 13), "00 00 18 18 18 3C 2C 2C 7E 46 46 EF 00 00 00 00"),
    12: (43, {11: "all"}, 2650, 89, (2, 2), (11, 13), "font 11"),
    13: (146, {5: 98}, 2756, 98, (2, 2), (11, 13), "builtin"),
    14: (16, ("at most", 20), 2215, 71, (1, 3), (10, 14), "00 00 00 10 18 38 2C 24 2E 7A 42 43 C1 80 00 00"),
    15: (36, ("at most", 32), 3062, 99, (2, 2), (12, 12), "00 00 10 38 6C C6 C6 C6 FE C6 C6 C6 C6 00 00 00"),
    16: (8, {9: "all"}, 1894, 38, (2, 2), (12, 14), "font 9"),
    17: (38, {2: 161}, 2639, 99, (2, 2), (11, 13), "00 00 3C 66 C6 C6 C6 C6 FF C6 C6 C6 00 00 00 00"),
    18: (72, {6: 68}, 1740, 44, (2, 2), (11, 13), "00 00 10 28 44 82 82 FE 82 82 82 82 00 00 00 00"),
    19: (9, {7: 173, 10: 173}, 1947, 43, (2, 2), (12, 14), "font 7"),
    20: (56, {8: 74}, 3273, 99, (1, 1), (12, 14), "00 10 38 7C EE C6 C6 C6 C6 FE C6 C6 C6 00 00 00"),
}
BUILTIN_ROW = (2749, 98, (2, 2), (11, 13))
FONT_10_DIFFERS_FROM_7 = [154, 156, 234, 236]
FONT_13_DIFFERS_FROM_BUILTIN = (110, 104)  # codes in all, of them from 128 to 255
THIN_FACES = (7, 9, 10, 16, 18, 19)
HEAVIEST, LIGHTEST = 8, 18
FONT_2_GLYPH_1 = "00 00 3C 42 81 E7 A5 99 81 99 42 3C 00 00 00 00"
ITEM_COUNT = 19 * 256 * 16


def read_glyph_data(path):
    """The blocks of fonts 2 to 20 from the C string literals of the file,
    and the problems with its text form."""
    problems, text = [], []
    with open(path, encoding="latin-1") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("//") or not line:
                continue
            m = re.fullmatch(r'"([^"\\]*)"', line)
            if not m:
                problems.append("%s:%d: not a plain string literal" % (path, n))
                continue
            text.append(m.group(1))
    text = "".join(text)
    items = re.findall(r"&[Hh]([0-9A-F]{2}),", text)
    if len(items) * 5 != len(text) or not re.fullmatch(r"(&[Hh][0-9A-F]{2},)*", text):
        problems.append("the text holds more than items of the form &Hxx, or &hxx,")
    if len(items) != ITEM_COUNT:
        problems.append("%d items, %d expected" % (len(items), ITEM_COUNT))
        return None, problems
    if not text.startswith("&H00," * 16):
        problems.append('the text does not begin with sixteen items "&H00,"')
    vals = [int(v, 16) for v in items]
    fonts = {f: [tuple(vals[((f - 2) * 256 + c) * 16:((f - 2) * 256 + c + 1) * 16]) for c in range(256)]
             for f in FONTS}
    return fonts, problems


def read_builtin(path):
    with open(path, encoding="latin-1") as f:
        vals = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})\b", f.read())]
    if len(vals) != 4096:
        sys.exit("%s: %d row bytes, 4096 expected" % (path, len(vals)))
    return [tuple(vals[c * 16:(c + 1) * 16]) for c in range(256)]


def ink_and_paired(glyphs):
    """Set pixels of codes 33 to 126, and the percentage of them with a set
    left or right neighbour in the same row."""
    ink = paired = 0
    for c in range(33, 127):
        for row in glyphs[c]:
            for k in range(8):
                if row & (0x80 >> k):
                    ink += 1
                    left = k > 0 and row & (0x100 >> k)
                    right = k < 7 and row & (0x40 >> k)
                    paired += bool(left or right)
    return ink, 100.0 * paired / ink if ink else 0.0


def thick_share(glyphs):
    """Percentage of the ink of codes 33 to 126 that lies in a 2x2 block of
    set pixels."""
    ink = thick = 0
    for c in range(33, 127):
        g = list(glyphs[c]) + [0]
        for r in range(16):
            for k in range(8):
                if not g[r] & (0x80 >> k):
                    continue
                ink += 1
                thick += any(all(0 <= rr < 16 and 0 <= kk < 8 and g[rr] & (0x80 >> kk)
                                 for rr in (r + dr, r + dr + 1) for kk in (k + dk, k + dk + 1))
                             for dr in (-1, 0) for dk in (-1, 0))
    return 100.0 * thick / ink if ink else 0.0


def capital_rows(glyphs):
    """(lowest, highest) first row and (lowest, highest) last row that the
    ink of the capitals A to Z uses."""
    firsts, lasts = [], []
    for c in range(65, 91):
        rows = [r for r in range(16) if glyphs[c][r]]
        firsts.append(rows[0] if rows else 99)
        lasts.append(rows[-1] if rows else -1)
    return (min(firsts), max(firsts)), (min(lasts), max(lasts))


def equal_codes(a, b):
    return [c for c in range(256) if a[c] == b[c]]


def hexrow(glyph):
    return " ".join("%02X" % b for b in glyph)


def near(measured, table):
    frac, least = SHARED_TOLERANCE
    return abs(measured - table) <= max(least, table * frac)


def rows_within(measured, table):
    return (table[0] - CAPITAL_ROWS_TOLERANCE <= measured[0]
            and measured[1] <= table[1] + CAPITAL_ROWS_TOLERANCE)


def check(fonts, builtin):
    """Prints the figures; returns the statements that do not hold."""
    problems = []

    def expect(ok, what):
        if not ok:
            problems.append(what)

    ink, paired = ink_and_paired(builtin)
    first, last = capital_rows(builtin)
    b_ink, b_paired, b_first, b_last = BUILTIN_ROW
    print("built-in  ink %d (%d)  paired %.1f%% (%d%%)  capitals %s to %s (%s to %s)"
          % (ink, b_ink, paired, b_paired, first, last, b_first, b_last))
    expect(ink == b_ink and round(paired) == b_paired and first == b_first and last == b_last,
           "built-in font: figures differ from the table")
    expect(hexrow(builtin[65]) == BUILTIN_A, "built-in font: glyph 65 differs from the table")

    inks = {}
    print("font  equal to built-in  ink          paired      capitals first/last     shared with other fonts")
    for f, (eq_b, shared, ink_t, paired_t, first_t, last_t, a_t) in TABLE.items():
        g = fonts[f]
        ink, paired = ink_and_paired(g)
        inks[f] = ink
        first, last = capital_rows(g)
        eq = len(equal_codes(g, builtin))
        if isinstance(shared, tuple):
            counts = {o: len(equal_codes(g, fonts[o])) for o in FONTS if o != f}
            most = max(counts, key=counts.get)
            shared_text = "at most %d: %d with %d" % (shared[1], counts[most], most)
            for o, n in counts.items():
                expect(n <= shared[1], "font %d: %d codes equal to font %d, at most %d allowed"
                       % (f, n, o, shared[1]))
        else:
            parts = []
            for o, n_t in shared.items():
                n = len(equal_codes(g, fonts[o]))
                parts.append("%d (%s) with %d" % (n, n_t, o))
                if n_t == "all":
                    expect(n == 256, "font %d: %d codes equal to font %d, all 256 required" % (f, n, o))
                else:
                    expect(near(n, n_t), "font %d: %d codes equal to font %d, table %d" % (f, n, o, n_t))
            shared_text = ", ".join(parts)
        print("%-5d %-18s %-12s %-11s %-23s %s" % (
            f, "%d (%d)" % (eq, eq_b), "%d (%d)" % (ink, ink_t), "%.0f%% (%d%%)" % (paired, paired_t),
            "%d..%d/%d..%d (%d..%d/%d..%d)" % (first + last + first_t + last_t), shared_text))
        expect(near(eq, eq_b), "font %d: %d codes equal to the built-in font, table %d" % (f, eq, eq_b))
        expect(abs(ink - ink_t) <= ink_t * INK_TOLERANCE,
               "font %d: ink %d, table %d (tolerance %d %%)" % (f, ink, ink_t, INK_TOLERANCE * 100))
        expect(abs(paired - paired_t) <= PAIRED_TOLERANCE,
               "font %d: paired %.1f %%, table %d %%" % (f, paired, paired_t))
        expect(rows_within(first, first_t), "font %d: capitals begin on rows %d..%d, table %d..%d"
               % ((f,) + first + first_t))
        expect(rows_within(last, last_t), "font %d: capitals end on rows %d..%d, table %d..%d"
               % ((f,) + last + last_t))
        if a_t == "builtin":
            a_want = BUILTIN_A
        elif a_t.startswith("font "):
            a_want = hexrow(fonts[int(a_t[5:])][65])
        else:
            a_want = a_t
        expect(hexrow(g[65]) == a_want, "font %d: glyph 65 is %s, table %s" % (f, hexrow(g[65]), a_want))
        for c in range(256):
            must_be_blank = c in (0, 32, 255)
            expect(any(g[c]) != must_be_blank,
                   "font %d: glyph %d %s" % (f, c, "has ink" if must_be_blank else "is blank"))

    expect(hexrow(fonts[2][1]) == FONT_2_GLYPH_1, "font 2: glyph 1 differs from the table")
    expect(all(r == 0x66 for r in fonts[2][186]), "font 2: glyph 186 is not sixteen rows of 66")
    differs = [c for c in range(256) if fonts[7][c] != fonts[10][c]]
    expect(differs == FONT_10_DIFFERS_FROM_7, "fonts 7 and 10 differ in codes %s, table %s"
           % (differs, FONT_10_DIFFERS_FROM_7))
    differs = [c for c in range(256) if fonts[13][c] != builtin[c]]
    high = sum(1 for c in differs if c >= 128)
    print("font 13 differs from the built-in font in %d codes (%d), %d of them from 128 (%d)"
          % ((len(differs), FONT_13_DIFFERS_FROM_BUILTIN[0], high, FONT_13_DIFFERS_FROM_BUILTIN[1])))
    expect(near(len(differs), FONT_13_DIFFERS_FROM_BUILTIN[0]) and near(high, FONT_13_DIFFERS_FROM_BUILTIN[1]),
           "font 13: differs from the built-in font in %d codes, %d of them from 128" % (len(differs), high))
    for f in THIN_FACES:
        thick = thick_share(fonts[f])
        print("font %d: %.1f %% of its ink in 2x2 blocks of ink" % (f, thick))
        expect(thick < THICK_BELOW, "font %d: %.1f %% of its ink in 2x2 blocks, most strokes are not one pixel wide"
               % (f, thick))
    heaviest, lightest = max(inks, key=inks.get), min(inks, key=inks.get)
    print("heaviest font %d (ink %d), lightest font %d (ink %d)" % (heaviest, inks[heaviest], lightest, inks[lightest]))
    expect(heaviest == HEAVIEST and list(inks.values()).count(inks[HEAVIEST]) == 1,
           "font %d is not the heaviest: font %d has ink %d, font %d %d"
           % (HEAVIEST, heaviest, inks[heaviest], HEAVIEST, inks[HEAVIEST]))
    expect(lightest == LIGHTEST and list(inks.values()).count(inks[LIGHTEST]) == 1,
           "font %d is not the lightest: font %d has ink %d, font %d %d"
           % (LIGHTEST, lightest, inks[lightest], LIGHTEST, inks[LIGHTEST]))
    return problems


def main():
    args = sys.argv[1:]
    data = args[0] if args else os.path.join(ROOT, "fonts", "glyph_data.inc")
    built = args[1] if len(args) > 1 else os.path.join(ROOT, "screen", "builtin_font.inc")
    try:
        fonts, problems = read_glyph_data(data)
        builtin = read_builtin(built)
    except OSError as e:
        sys.exit("%s: %s" % (e.filename, e.strerror))
    if fonts:
        problems += check(fonts, builtin)
    for p in problems:
        print("FAIL: " + p)
    print("%d statements of the glyph-data table do not hold" % len(problems) if problems
          else "ok: every statement of the glyph-data table holds")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
