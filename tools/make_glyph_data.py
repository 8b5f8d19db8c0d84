#!/usr/bin/env python3
"""Writes the program's embedded glyph data: nineteen 8x16 fonts (numbers 2 to
20) of 256 code page 437 glyphs each, as "&Hxx," items in C string literals.

Every font is built from Debian font packages (see tools/FONT_SOURCES.md for
packages, files, licenses and the transformations), mapped to code page 437
through the sources' Unicode tables. The script faces (4 and 14) are drawn
here, since no packaged bitmap font has one.

Usage: make_glyph_data.py OUTPUT.inc
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psf import read_pcf, read_psf  # noqa: E402
import script_glyphs  # noqa: E402

CONSOLE = "/usr/share/consolefonts/"
X11 = "/usr/share/fonts/X11/misc/"
BLANK = [0] * 16

# Code page 437 as Unicode; codes 1 to 31 and 127 are the display symbols.
_LOW = [0, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6,
        0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def cp437(c):
    if c < 32:
        return _LOW[c]
    if c == 127:
        return 0x2302
    return ord(bytes([c]).decode("cp437"))


# Look-alike code points that some sources have instead of the usual one.
ALTERNATES = {0x25BA: [0x25B6], 0x25C4: [0x25C0], 0x00DF: [0x03B2], 0x00B5: [0x03BC],
              0x03A9: [0x2126], 0x03B5: [0x2208], 0x03C6: [0x03D5, 0x2205, 0x00F8],
              0x2219: [0x00B7], 0x00B7: [0x2219], 0x25A0: [0x25AA], 0x2302: [0x2206],
              0x2022: [0x25CF, 0x2219], 0x25AC: [0x2586, 0x2584]}


# ---------------------------------------------------------------- loading

def _psf_by_unicode(name, skip=()):
    glyphs, table = read_psf(CONSOLE + name)
    out = {}
    for i, codes in enumerate(table):
        if i in skip:
            continue
        for u in codes:
            out.setdefault(u, list(glyphs[i][:16]))
    return out


def _psf_by_codec(name, codec):
    """For PSF files without a Unicode table: glyph i is byte i of the codec."""
    glyphs, _ = read_psf(CONSOLE + name)
    out = {}
    for i in range(256):
        u = cp437(i) if codec == "cp437" else ord(bytes([i]).decode(codec, "replace"))
        if codec != "cp437" and i < 32:
            continue
        out.setdefault(u, list(glyphs[i][:16]))
    return out


def _pcf(name):
    """PCF glyphs placed in 8x16 cells on the font's own baseline."""
    font = read_pcf(X11 + name)
    registry = str(font["props"].get("CHARSET_REGISTRY", "")).upper()
    encoding = str(font["props"].get("CHARSET_ENCODING", ""))
    out = {}
    for code, (lsb, width, ascent, _descent, rows) in font["glyphs"].items():
        if registry == "ISO10646":
            u = code
        elif registry == "ISO8859" and code < 256:
            u = ord(bytes([code]).decode("iso8859_" + encoding, "replace"))
        else:
            continue
        cell = [0] * 16
        for i, r in enumerate(rows):
            y = font["ascent"] - ascent + i
            shift = 8 - width - lsb
            if 0 <= y < 16:
                cell[y] |= (r << shift if shift >= 0 else r >> -shift) & 0xFF
        out.setdefault(u, cell)
    return out


_cache = {}


def source(key):
    if key not in _cache:
        loaders = {
            "builtin": lambda: _builtin(),
            "terminus-bold": lambda: _pcf("ter-u16b_unicode.pcf.gz"),
            "terminus": lambda: _pcf("ter-u16n_unicode.pcf.gz"),
            "terminus-bold-vga": lambda: _psf_by_unicode("Lat15-TerminusBoldVGA16.psf.gz"),
            "spleen": lambda: _pcf("spleen-8x16.pcf.gz"),
            "vga-uni2": lambda: _psf_by_unicode("Uni2-VGA16.psf.gz"),
            "lat1": lambda: _psf_by_unicode("lat1-16.psf.gz"),
            "altb": lambda: _psf_by_codec("altb-8x16.psf.gz", "cp866"),
            "medieval": lambda: _psf_by_codec("gr737-9x16-medieval.psf.gz", "cp737"),
            "shinonome": lambda: _pcf("shnm8x16a.pcf.gz"),
            "sony": lambda: _pcf("8x16.pcf.gz"),
            "efont": lambda: _pcf("b16.pcf.gz"),
            "ptlight": lambda: _psf_by_unicode("tis-ptlight.f16.psf.gz"),
            "terminus-bold-oblique": lambda: _pcf("ter-u16bo_unicode.pcf.gz"),
            "efont-bold-italic": lambda: _pcf("b16_bi.pcf.gz"),
            "efont-italic": lambda: _pcf("b16_i.pcf.gz"),
            "terminus-oblique": lambda: _pcf("ter-u16no_unicode.pcf.gz"),
        }
        _cache[key] = loaders[key]()
    return _cache[key]


def _builtin():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from make_builtin_font import builtin_glyphs
    g = builtin_glyphs()
    return {cp437(c): g[c] for c in range(256)}


def lookup(src, c):
    """Glyph of cp437 code c in a Unicode-keyed source, or None."""
    u = cp437(c)
    for v in [u] + ALTERNATES.get(u, []):
        if v in src and any(src[v]):
            return list(src[v])
    return None


def build(primary, fallbacks, codes=range(256)):
    """256 glyphs from primary (a source key or a list of 256 glyphs), each
    missing one from the first fallback that has it."""
    out = []
    for c in range(256):
        g = None
        for s in [primary] + list(fallbacks):
            g = s[c] if isinstance(s, list) else lookup(source(s), c)
            if g and any(g):
                break
        out.append(list(g) if g else list(BLANK))
    return out


# --------------------------------------------------------- transformations

def shift_rows(g, dy):
    out = [0] * 16
    for r in range(16):
        if 0 <= r + dy < 16:
            out[r + dy] = g[r]
    return out


def embolden(g):
    """Classic emboldening: every set pixel also sets its right neighbour
    (unless that would run off the cell)."""
    return [(b | b >> 1) & 0xFF for b in g]


def bars(b):
    """The pixels of a row byte that belong to runs of three or more."""
    out = 0
    for k in range(6):
        if (b >> (5 - k)) & 7 == 7:
            out |= 7 << (5 - k)
    return out


def counters(g):
    """The clear pixels enclosed by ink (not reachable from the cell's
    border through clear pixels), as a list of row masks."""
    seen = [0] * 16
    todo = [(r, k) for r in range(16) for k in range(8)
            if (r in (0, 15) or k in (0, 7)) and not g[r] >> (7 - k) & 1]
    while todo:
        r, k = todo.pop()
        m = 0x80 >> k
        if seen[r] & m:
            continue
        seen[r] |= m
        for rr, kk in ((r - 1, k), (r + 1, k), (r, k - 1), (r, k + 1)):
            if 0 <= rr < 16 and 0 <= kk < 8 and not g[rr] >> (7 - kk) & 1:
                todo.append((rr, kk))
    return [~(g[r] | seen[r]) & 0xFF for r in range(16)]


def heavier(g):
    """Heavier by doubling the horizontal strokes: each run of three pixels
    or more is repeated in the row below it (a blank row under the glyph's
    last row stays blank, so the baseline holds: runs on the last row are
    repeated in the row above instead). It never closes a gap of
    one pixel between strokes (above another stroke, or between two in the
    row), never eats into a counter, and leaves bars already two rows
    thick as they are."""
    last = max([r for r in range(16) if g[r]] or [0])
    closed = counters(g)
    out = list(g)
    for r in range(1, last + 1):
        bar = bars(g[r - 1])
        # runs already doubled (set in the row above them too) stay
        for lo, hi in _runs(bar):
            run = (0xFF >> lo) & (0xFF << (7 - hi)) & 0xFF
            if r >= 2 and g[r - 2] & run == run:
                bar &= ~run
        add = bar & ~g[r] & ~closed[r]
        if r + 1 < 16:
            add &= ~g[r + 1]
        add &= ~((g[r] << 1) & (g[r] >> 1))
        out[r] |= add & 0xFF
    # bars on the last row, which may not grow downwards, grow upwards
    r = last - 1
    if r >= 1:
        bar = bars(g[last])
        for lo, hi in _runs(bar):
            run = (0xFF >> lo) & (0xFF << (7 - hi)) & 0xFF
            if g[r] & run == run:
                bar &= ~run
        add = bar & ~out[r] & ~closed[r] & ~out[r - 1]
        add &= ~((out[r] << 1) & (out[r] >> 1))
        out[r] |= add & 0xFF
    return out


def thin(g):
    """Two-pixel runs become one pixel (the left one): VGA's double stems turn
    into hairlines while longer bars stay."""
    out = []
    for b in g:
        bits = [(b >> (7 - k)) & 1 for k in range(8)] + [0]
        res = bits[:8]
        k = 0
        while k < 8:
            if bits[k]:
                n = 0
                while k + n < 8 and bits[k + n]:
                    n += 1
                if n == 2:
                    res[k + 1] = 0
                k += n
            else:
                k += 1
        out.append(sum(res[k] << (7 - k) for k in range(8)))
    return out


def _runs(b):
    """The runs of set pixels of a row byte as (first, last) columns."""
    out, k = [], 0
    while k < 8:
        if b >> (7 - k) & 1:
            n = k
            while n + 1 < 8 and b >> (6 - n) & 1:
                n += 1
            out.append((k, n))
            k = n + 1
        else:
            k += 1
    return out


def _serif_tips(b):
    """The edge pixels of a row that may go when a wide glyph is slanted:
    the outer end of a run of three or more at column 0 or 7."""
    tips = 0
    for lo, hi in _runs(b):
        if hi - lo >= 2 and lo == 0:
            tips |= 0x80
        if hi - lo >= 2 and hi == 7:
            tips |= 0x01
    return tips


def slant_shifts(baseline, split=None):
    """Right shift of each row: the three rows up to the baseline stay, each
    four rows above them move one pixel further right, the rows below the
    baseline one pixel left. The groups are even over the capitals and the
    x-height, so that no row of a stroke's end moves alone. With a split
    row (for glyphs too wide for that), only the rows above it move, by one."""
    if split is not None:
        return [1 if r < split else 0 for r in range(16)]
    return [0 if baseline - 2 <= r <= baseline else
            1 + (baseline - 3 - r) // 4 if r < baseline else -1 - (r - baseline - 1) // 4
            for r in range(16)]


def _place(g, shifts, lossy):
    """The rows shifted as a whole by the first offset that keeps every
    pixel (with lossy: every pixel but serif tips), and the shifts used;
    None when no offset does."""
    def fit(b, s):
        v = b << 8 >> s if s >= 0 else b << 8 << -s
        return None if v & 0xFF or v >> 16 else v >> 8
    for base in (0, -1, 1, -2, 2, -3):
        out = []
        for s, b in zip(shifts, g):
            v = fit(b, s + base)
            if v is None and lossy:
                # the tip on the side the row runs out of the cell
                v = fit(b & ~(_serif_tips(b) & (0x01 if s + base > 0 else 0x80)), s + base)
            if v is None:
                break
            out.append(v)
        if len(out) == 16:
            return out, [s + base for s in shifts]
    return None


def _bridge(src, out, shifts):
    """Rejoins strokes that the row shifts pulled apart: where two runs of
    neighbouring rows touched before and no longer do, the lower run gets
    one pixel towards the upper one."""
    out = list(out)
    for r in range(15):
        for ulo, uhi in _runs(src[r]):
            for llo, lhi in _runs(src[r + 1]):
                if ulo > lhi + 1 or llo > uhi + 1:
                    continue
                # (a serif tip that went is no longer part of its run)
                a = (max(ulo + shifts[r], 0), min(uhi + shifts[r], 7))
                b = (max(llo + shifts[r + 1], 0), min(lhi + shifts[r + 1], 7))
                if a[0] > b[1] + 1:
                    if b[1] + 1 <= 7:
                        out[r + 1] |= 0x80 >> (b[1] + 1)
                    else:
                        out[r] |= 0x80 >> (a[0] - 1)
                elif b[0] > a[1] + 1:
                    if b[0] - 1 >= 0:
                        out[r + 1] |= 0x80 >> (b[0] - 1)
                    else:
                        out[r] |= 0x80 >> (a[1] + 1)
    return out


def slant(g, baseline=11):
    """Italic by row shifts (see slant_shifts), the glyph moved as a whole to
    stay in the cell, and strokes the shifts pulled apart joined again. A
    glyph too wide for the full slant loses its outer serif tips at the cell
    edge; one still too wide moves only its upper half, by one pixel."""
    for shifts, lossy in ((slant_shifts(baseline), False), (slant_shifts(baseline), True),
                          (slant_shifts(baseline, (baseline + 3) // 2), False)):
        placed = _place(g, shifts, lossy)
        if placed:
            return _bridge(g, *placed)
    return list(g)


def squeeze(g, baseline, count, zone, new_baseline, fallback=None):
    """Makes a glyph shorter by `count` rows: rows of `zone` (first, last row)
    that repeat the row above them are dropped, those nearest the zone's
    middle first, or else blank rows of the zone above the ink; when that is
    not enough, repeated rows of the `fallback` zone. The rows are then moved
    so that the baseline row lands on new_baseline. Dropping rows only above
    the x-height keeps every lower-case body as it was."""
    rows = list(g)
    ink = [r for r in range(16) if rows[r]]
    if not ink:
        return rows
    drop = []

    def repeats(lo, hi):
        return [r for r in range(max(lo, 1), hi + 1) if rows[r] and rows[r] == rows[r - 1]]
    for lo, hi in [zone] + ([fallback] if fallback else []):
        centre = (lo + hi) / 2
        cands = sorted(repeats(lo, hi), key=lambda r: (abs(r - centre), r))
        cands += [r for r in range(lo, hi + 1) if r < ink[0]]
        for r in cands:
            if len(drop) < count and r not in drop and (r - 1 not in drop or not rows[r]):
                drop.append(r)
    kept = [rows[r] for r in range(16) if r not in drop]
    kept += [0] * (16 - len(kept))
    base_at = baseline - sum(1 for r in drop if r <= baseline)
    # a glyph that cannot move that far (a tilde at the top) moves as far as
    # its ink stays in the cell
    ink = [r for r in range(16) if kept[r]]
    dy = min(max(new_baseline - base_at, -ink[0]), 15 - ink[-1])
    return shift_rows(kept, dy)


def stretch(g, lo=2, hi=11):
    """One row taller: the row of the glyph's body that repeats its upper
    neighbour nearest to the body's upper third is doubled; rows below move
    down one. Glyphs that fill the whole cell height stay as they are."""
    if g[15] or not any(g):
        return list(g)
    ink = [r for r in range(16) if g[r]]
    top, bottom = ink[0], ink[-1]
    if bottom - top < 2:
        # too short to stretch: a mark low in the cell (full stop,
        # underscore) moves down with the baseline
        return shift_rows(g, 1) if top >= 8 else list(g)
    target = top + (min(bottom, hi) - top) / 3
    cands = [r for r in range(top + 1, min(bottom, hi) + 1) if g[r] == g[r - 1]]
    r = min(cands, key=lambda x: (abs(x - target), x)) if cands else min(max(int(round(target)), top), bottom)
    return g[:r + 1] + g[r:15]


def add_serifs(g, baseline, cap_top):
    """Foot serifs under one-pixel stems standing on the baseline, and head
    serifs on stems starting at the cap line: a pixel either side where free."""
    out = list(g)
    for row, above in ((baseline, baseline - 1), (cap_top, cap_top + 1)):
        b, nb = g[row], g[above]
        for k in range(8):
            m = 0x80 >> k
            single = b & m and nb & m and not (b & (m << 1) & 0xFF) and not (b & (m >> 1))
            if single and (nb & m) and not (nb & (m << 1) & 0xFF) and not (nb & (m >> 1)):
                out[row] |= ((m << 1) | (m >> 1)) & 0xFF
    return out


# Box drawing 179 to 218 as strokes: "v NAME FROM TO" is a vertical stroke
# (S single, L and R the two of a double line) over the rows FROM..TO, "h NAME
# FROM TO" a horizontal one (S single, T and B the two of a double line) over
# the columns FROM..TO. An end is a number or the first/last row or column of
# another stroke, such as "T0" (first row of T) or "R1" (last column of R).
BOX_STROKES = {
    179: "v S 0 15", 180: "v S 0 15; h S 0 S1", 181: "v S 0 15; h T 0 S1; h B 0 S1",
    182: "v L 0 15; v R 0 15; h S 0 L1", 183: "h S 0 R1; v L S0 15; v R S0 15",
    184: "v S T0 15; h T 0 S1; h B 0 S1", 185: "v R 0 15; v L 0 T1; v L B0 15; h T 0 L1; h B 0 L1",
    186: "v L 0 15; v R 0 15", 187: "h T 0 R1; v R T0 15; h B 0 L1; v L B0 15",
    188: "v R 0 B1; h B 0 R1; v L 0 T1; h T 0 L1", 189: "v L 0 S1; v R 0 S1; h S 0 R1",
    190: "v S 0 B1; h T 0 S1; h B 0 S1", 191: "v S S0 15; h S 0 S1", 192: "v S 0 S1; h S S0 7",
    193: "h S 0 7; v S 0 S1", 194: "h S 0 7; v S S0 15", 195: "v S 0 15; h S S0 7",
    196: "h S 0 7", 197: "v S 0 15; h S 0 7", 198: "v S 0 15; h T S0 7; h B S0 7",
    199: "v L 0 15; v R 0 15; h S R0 7", 200: "v L 0 B1; h B L0 7; v R 0 T1; h T R0 7",
    201: "h T L0 7; v L T0 15; h B R0 7; v R B0 15", 202: "h B 0 7; h T 0 L1; h T R0 7; v L 0 T1; v R 0 T1",
    203: "h T 0 7; h B 0 L1; h B R0 7; v L B0 15; v R B0 15",
    204: "v L 0 15; v R 0 T1; v R B0 15; h T R0 7; h B R0 7", 205: "h T 0 7; h B 0 7",
    206: "v L 0 T1; v L B0 15; v R 0 T1; v R B0 15; h T 0 L1; h T R0 7; h B 0 L1; h B R0 7",
    207: "h T 0 7; h B 0 7; v S 0 T1", 208: "h S 0 7; v L 0 S1; v R 0 S1",
    209: "h T 0 7; h B 0 7; v S B0 15", 210: "h S 0 7; v L S0 15; v R S0 15",
    211: "v L 0 S1; v R 0 S1; h S L0 7", 212: "v S 0 B1; h T S0 7; h B S0 7",
    213: "v S T0 15; h T S0 7; h B S0 7", 214: "v L S0 15; v R S0 15; h S L0 7",
    215: "v L 0 15; v R 0 15; h S 0 7", 216: "v S 0 15; h T 0 7; h B 0 7",
    217: "v S 0 S1; h S 0 S1", 218: "v S S0 15; h S S0 7",
}


def box_set(cols, rows):
    """The box drawing glyphs for stroke positions: cols maps S, L, R to
    lists of pixel columns, rows maps S, T, B to lists of pixel rows."""
    out = {}
    for code, strokes in BOX_STROKES.items():
        g = [0] * 16
        for stroke in strokes.split("; "):
            kind, name, a, b = stroke.split()
            other = rows if kind == "v" else cols

            def end(t, first):
                if t.isdigit():
                    return int(t)
                ref = other[t[0]]
                return ref[0] if t[1] == "0" else ref[-1]
            lo, hi = end(a, True), end(b, False)
            if kind == "v":
                for r in range(lo, hi + 1):
                    for k in cols[name]:
                        g[r] |= 0x80 >> k
            else:
                for r in rows[name]:
                    for k in range(lo, hi + 1):
                        g[r] |= 0x80 >> k
        out[code] = g
    return out


# ------------------------------------------------------------------ fonts

LETTER_CODES = [c for c in range(256) if chr(cp437(c)).isalpha()]
ACCENTED = [c for c in range(128, 256) if chr(cp437(c)).isalpha() and cp437(c) < 0x370]
PRINTABLE = list(range(33, 127))


def terminus_box():
    """Terminus Bold's box strokes, with the double vertical lines two
    pixels apart (columns 1-2 and 5-6) like the other double lines."""
    return box_set({"S": [3, 4], "L": [1, 2], "R": [5, 6]},
                   {"S": [7, 8], "T": [5, 6], "B": [9, 10]})


def compose_accents(font, base_of, donor):
    """Accented lower-case letters missing from a face: the face's own base
    letter with the accent rows (the rows above the base letter's ink) of
    the donor's accented glyph."""
    import unicodedata
    for c in ACCENTED:
        ch = chr(cp437(c))
        name = unicodedata.decomposition(ch).split()
        if not name or name[0].startswith("<") or not ch.islower():
            continue
        base = chr(int(name[0], 16))
        if not base.isascii():
            continue
        b = base_of[ord(base)]
        top = next((r for r in range(16) if b[r]), 16)
        accent = donor[c]
        dtop = next((r for r in range(16) if donor[ord(base)][r]), 16)
        rows = [accent[r] if r < min(top, dtop) - 1 else 0 for r in range(16)]
        if any(rows):
            font[c] = [a | x for a, x in zip(rows, b)]


def compose_capital_accents(font, donor):
    """Accented capitals missing from a face: its own capital two rows
    shorter (repeated rows dropped above the middle) under the donor's
    accent rows."""
    import unicodedata
    for c in ACCENTED:
        ch = chr(cp437(c))
        if any(font[c]) or not ch.isupper():
            continue
        parts = unicodedata.decomposition(ch).split()
        if not parts or parts[0].startswith("<"):
            continue
        base = font[int(parts[0], 16)]
        short = squeeze(base, 11, 2, (1, 6), 11, (7, 11))
        top = next((r for r in range(16) if short[r]), 16)
        dtop = next((r for r in range(16) if donor[int(parts[0], 16)][r]), 16)
        accent = donor[c]
        rows = [accent[r] if r < top - 1 and r < dtop + 1 else 0 for r in range(16)]
        if any(rows):
            font[c] = [a | x for a, x in zip(rows, short)]


def make_fonts():
    builtin = build("builtin", [])
    fonts = {}

    # Near-VGA faces. 2: Terminus Bold; 3: Terminus Bold VGA; 17: Terminus
    # Bold with Spleen's printable ASCII. All three share the box strokes.
    box = terminus_box()
    f2 = build("terminus-bold", ["builtin"])
    for c, g in box.items():
        f2[c] = g
    fonts[2] = f2
    fonts[3] = build("terminus-bold-vga", ["terminus-bold", "builtin"])
    spleen = build("spleen", [f2])
    fonts[17] = [spleen[c] if c in PRINTABLE else f2[c] for c in range(256)]

    # 5: the console-data Latin-1 VGA face; 13: console-setup's VGA face.
    fonts[5] = build("lat1", ["builtin"])
    f13 = build("vga-uni2", ["terminus-bold", "builtin"])
    for c in range(176, 224):
        f13[c] = lookup(source("terminus-bold-vga"), c) or lookup(source("terminus-bold"), c)
    fonts[13] = f13

    # 6: italic, the VGA letters, digits and signs slanted by row shifts.
    fonts[6] = [slant(builtin[c]) if (c in PRINTABLE or c in ACCENTED) else list(builtin[c])
                for c in range(256)]

    # 15: tall, the VGA face one row taller.
    fonts[15] = [stretch(builtin[c]) for c in range(256)]
    # its Q keeps its tail within the row below the baseline
    q = fonts[15][81]
    fonts[15][81] = q[:13] + [q[14], 0, 0]
    # box drawing of its own, each double line centred on the single one, so
    # that the tall face does not repeat the VGA box glyphs of fonts 6 and 20
    for c, g in box_set({"S": [3, 4], "L": [1, 2], "R": [5, 6]}, {"S": [7], "T": [6], "B": [8]}).items():
        fonts[15][c] = g

    # 18: lightest, ptlight's Latin letters on the VGA baseline; letters it
    # lacks are thinned VGA letters, everything else VGA.
    light = build("ptlight", [])
    f18 = []
    for c in range(256):
        if c in PRINTABLE and any(light[c]):
            f18.append(shift_rows(light[c], -1))
        elif c in LETTER_CODES or 179 <= c <= 218:
            f18.append(thin(builtin[c]))
        else:
            f18.append(list(builtin[c]))
    fonts[18] = f18

    # 20: heavy, console-data's altb; 8: heaviest, font 20 a row shorter
    # with its horizontal strokes doubled; both keep the VGA box lines.
    altb = build("altb", [])
    glyphs, _ = read_psf(CONSOLE + "altb-8x16.psf.gz")
    for c in list(range(1, 32)) + [127]:
        altb[c] = list(glyphs[c][:16])
    compose_accents(altb, altb, f2)
    # altb is a one row taller VGA: what it lacks is Terminus Bold (else VGA)
    # made one row taller, bold like altb and unlike font 15's stretched VGA;
    # its box lines are the VGA ones, which fit every height, its shades and
    # blocks its own
    fonts[20] = [list(builtin[c]) if 179 <= c <= 218 else g if any(g)
                 else stretch(lookup(source("terminus-bold"), c) or builtin[c])
                 for c, g in enumerate(altb)]
    fonts[8] = [list(g) if 176 <= c <= 223 else heavier(squeeze(g, 12, 1, (1, 5), 12, (6, 11)))
                for c, g in enumerate(fonts[20])]

    # Thin faces: 9 shinonome gothic, 7 Sony's serif-footed 8x16, both with
    # their capitals two rows shorter; codes they lack come from Terminus.
    def thin_face(key, fill):
        face = build(key, [])
        out = []
        for c in range(256):
            if any(face[c]):
                out.append(squeeze(face[c], 13, 2, (1, 4), 12, (5, 13) if not chr(cp437(c)).islower() else None))
            else:
                out.append(lookup(source(fill), c) or list(builtin[c]))
        return out

    def sony_marks(face):
        """Sony's full stop is a round dot at the cell's left edge that
        drops below the baseline, and its dots of i and j stand above the
        capitals: the full stop becomes the colon's lower dot, and the dots
        move down to the capitals' top row (row 2)."""
        colon = face[ord(":")]
        dot_top = max(r for r in range(16) if colon[r])
        while colon[dot_top - 1]:
            dot_top -= 1
        face[ord(".")] = [b if r >= dot_top else 0 for r, b in enumerate(colon)]
        for ch in "ij":
            g = face[ord(ch)]
            dot_end = next(r for r in range(15) if g[r] and not g[r + 1])
            body = next(r for r in range(dot_end + 1, 16) if g[r])
            dot = [b for b in g[:dot_end + 1] if b]
            top = min(max(dot_end + 1 - len(dot), 2), body - 1 - len(dot))
            face[ord(ch)] = [0] * top + dot + [0] * (body - top - len(dot)) + g[body:]
        return face
    fonts[9] = thin_face("shinonome", "terminus")
    fonts[7] = sony_marks(thin_face("sony", "terminus"))
    fonts[16] = [list(g) for g in fonts[9]]
    # 19: font 7's face with the codes Sony lacks from efont instead.
    sony = build("sony", [])
    fonts[19] = [list(fonts[7][c]) if any(sony[c]) else (lookup(source("efont"), c) or list(fonts[7][c]))
                 for c in range(256)]
    # 10: font 7 with efont's Ü, £, Ω and ∞.
    fonts[10] = [list(g) for g in fonts[7]]
    for c in (154, 156, 234, 236):
        fonts[10][c] = lookup(source("efont"), c)

    # 11 and 12: the decorative "medieval" face of console-data.
    med = build("medieval", [])
    glyphs, _ = read_psf(CONSOLE + "gr737-9x16-medieval.psf.gz")
    for c in list(range(1, 32)) + [127]:
        med[c] = list(glyphs[c][:16])
    compose_accents(med, med, builtin)
    compose_capital_accents(med, builtin)
    # its uncial T is a C under a bar, and reads as one in "The": the stem
    # stands in the middle, its foot still curls to the right
    med[ord("T")] = [0, 0, 0xFF, 0x99, 0x18, 0x18, 0x18, 0x18, 0x18, 0x19, 0x0E, 0, 0, 0, 0, 0]
    # hairline box drawing to go with the face's fine strokes
    for c, g in box_set({"S": [3], "L": [2], "R": [5]}, {"S": [8], "T": [6], "B": [10]}).items():
        med[c] = g
    fonts[11] = [med[c] if any(med[c]) else list(builtin[c]) for c in range(256)]
    fonts[12] = [list(g) for g in fonts[11]]

    # 4 and 14: script faces from the drawn letters; their other glyphs are
    # upright Terminus a row lower, on the letters' baseline, so each face is
    # one hand: 4 upright, 14 all slanted. Box drawing and blocks stay
    # upright in both, so that they join; each face draws its box lines in
    # its own hairlines, the double lines centred on the single ones.
    box4 = box_set({"S": [3], "L": [1], "R": [5]}, {"S": [7], "T": [5], "B": [9]})
    box14 = box_set({"S": [4], "L": [2], "R": [6]}, {"S": [8], "T": [6], "B": [10]})
    f4, f14 = [], []
    for c in range(256):
        ch = chr(cp437(c))
        if 176 <= c <= 223:
            f4.append(list(box4[c] if c in box4 else builtin[c]))
            f14.append(list(box14[c] if c in box14 else builtin[c]))
            continue
        if ch.isascii() and ch.isalpha():
            g = script_glyphs.letter(ch)
        else:
            g = lookup(source("terminus"), c) or list(builtin[c])
            g = g if g[15] else shift_rows(g, 1)
        f4.append(g)
        f14.append(shift_rows(slant(g, 12), 1) if not g[15] else slant(g, 12))
    compose_accents(f4, f4, builtin)
    compose_accents(f14, f14, builtin)
    fonts[4], fonts[14] = f4, f14
    return fonts


FIXED_A = {
    2: "00 00 7C C6 C6 C6 C6 C6 FF C6 C6 C6 00 00 00 00",
    3: "00 00 7C C6 C6 C6 C6 C6 FF C6 C6 C6 00 00 00 00",
    4: "00 00 10 18 3C 24 24 26 7A 42 42 43 61 61 00 00",
    5: "00 00 10 38 6C C6 C6 FE C6 C6 C6 C6 00 00 00 00",
    6: "00 00 0C 1C 3C 6C CC FC CC CC CC CE 00 00 00 00",
    7: "00 00 70 10 28 28 28 44 44 7C 82 82 C6 00 00 00",
    8: "00 00 10 38 7C EE C6 C6 C6 FE FE C6 C6 00 00 00",
    9: "00 00 10 10 28 28 28 44 44 7C 82 82 82 00 00 00",
    10: "00 00 70 10 28 28 28 44 44 7C 82 82 C6 00 00 00",
    11: "00 00 18 18 18 3C 2C 2C 7E 46 46 EF 00 00 00 00",
    12: "00 00 18 18 18 3C 2C 2C 7E 46 46 EF 00 00 00 00",
    13: "00 00 10 38 6C C6 C6 FE C6 C6 C6 C6 00 00 00 00",
    14: "00 00 00 10 18 38 2C 24 2E 7A 42 43 C1 80 00 00",
    15: "00 00 10 38 6C C6 C6 C6 FE C6 C6 C6 C6 00 00 00",
    16: "00 00 10 10 28 28 28 44 44 7C 82 82 82 00 00 00",
    17: "00 00 3C 66 C6 C6 C6 C6 FF C6 C6 C6 00 00 00 00",
    18: "00 00 10 28 44 82 82 FE 82 82 82 82 00 00 00 00",
    19: "00 00 70 10 28 28 28 44 44 7C 82 82 C6 00 00 00",
    20: "00 10 38 7C EE C6 C6 C6 C6 FE C6 C6 C6 00 00 00",
}


def finish(fonts):
    """The fixed glyphs: blanks, glyph 65 of every font, glyphs 1 and 186 of
    font 2; any other glyph left empty gets the built-in one."""
    builtin = build("builtin", [])
    for f, glyphs in fonts.items():
        glyphs[65] = [int(v, 16) for v in FIXED_A[f].split()]
        for c in range(256):
            if c in (0, 32, 255):
                glyphs[c] = list(BLANK)
            elif not any(glyphs[c]):
                glyphs[c] = list(builtin[c])
    fonts[2][1] = [0x00, 0x00, 0x3C, 0x42, 0x81, 0xE7, 0xA5, 0x99, 0x81, 0x99, 0x42, 0x3C, 0, 0, 0, 0]
    fonts[2][186] = [0x66] * 16
    fonts[16] = [list(g) for g in fonts[9]]
    fonts[12] = [list(g) for g in fonts[11]]
    return fonts


LOWER_PREFIX = {3, 7, 8, 9, 12, 13, 14, 15}


def main():
    fonts = finish(make_fonts())
    lines = ["// Generated by tools/make_glyph_data.py; do not edit. Fonts 2 to 20, codes 0 to 255, rows 0 to 15."]
    for f in range(2, 21):
        prefix = "&h" if f in LOWER_PREFIX else "&H"
        for c in range(256):
            lines.append('"' + "".join("%s%02X," % (prefix, b) for b in fonts[f][c]) + '"')
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
