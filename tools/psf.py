"""Reading PC Screen Fonts (PSF1 and PSF2, optionally gzipped)."""
import gzip


def read_psf(path):
    """Returns (glyphs, unicode_table): glyphs as lists of row bytes, and for
    each glyph the list of Unicode code points it stands for (may be empty)."""
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":
        mode, size = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [list(data[4 + i * size:4 + (i + 1) * size]) for i in range(count)]
        table = [[] for _ in range(count)]
        if mode & 2:  # 16-bit little-endian entries, 0xFFFF ends a glyph, 0xFFFE starts sequences
            pos = 4 + count * size
            for i in range(count):
                seq = False
                while pos + 1 < len(data):
                    u = data[pos] | data[pos + 1] << 8
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u == 0xFFFE:
                        seq = True
                    elif not seq:
                        table[i].append(u)
        return glyphs, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        import struct
        _, _, headersize, flags, count, size, height, width = struct.unpack("<8I", data[:32])
        glyphs = [list(data[headersize + i * size:headersize + (i + 1) * size]) for i in range(count)]
        table = [[] for _ in range(count)]
        if flags & 1:
            pos = headersize + count * size
            for i in range(count):
                seq = False
                while pos < len(data):
                    b = data[pos]
                    if b == 0xFF:
                        pos += 1
                        break
                    if b == 0xFE:
                        seq = True
                        pos += 1
                        continue
                    n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                    ch = data[pos:pos + n].decode("utf-8", "replace")
                    pos += n
                    if not seq:
                        table[i].append(ord(ch))
        return glyphs, table
    raise ValueError("%s: not a PSF font" % path)


def read_pcf(path):
    """Reads an X11 PCF bitmap font (optionally gzipped).

    Returns a dict with 'ascent' and 'descent' (the font's), 'props' (its
    properties), and 'glyphs': encoded code -> (lsb, width, ascent, descent,
    rows), rows being ints whose bit width-1 is the leftmost pixel."""
    import struct
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] != b"\x01fcp":
        raise ValueError("%s: not a PCF font" % path)
    (count,) = struct.unpack_from("<I", data, 4)
    tables = {}
    for i in range(count):
        ttype, fmt, size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        tables[ttype] = (fmt, offset)

    def reader(ttype):
        fmt, pos = tables[ttype]
        (fmt,) = struct.unpack_from("<I", data, pos)
        end = ">" if fmt & 4 else "<"
        return fmt, end, pos + 4

    props = {}
    if 1 in tables:
        fmt, e, pos = reader(1)
        (n,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        entries = [struct.unpack_from(e + "ibi", data, pos + 9 * k) for k in range(n)]
        pos += 9 * n + ((4 - n % 4) % 4)
        (strsize,) = struct.unpack_from(e + "i", data, pos)
        strings = data[pos + 4:pos + 4 + strsize]

        def cstr(off):
            return strings[off:strings.index(b"\0", off)].decode("latin-1")
        for name, is_str, value in entries:
            props[cstr(name)] = cstr(value) if is_str else value

    accel = 256 if 256 in tables else 2
    fmt, e, pos = reader(accel)
    font_ascent, font_descent = struct.unpack_from(e + "ii", data, pos + 8)

    fmt, e, pos = reader(4)
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(e + "h", data, pos)
        for k in range(n):
            m = data[pos + 2 + 5 * k:pos + 7 + 5 * k]
            metrics.append(tuple(b - 0x80 for b in m))
    else:
        (n,) = struct.unpack_from(e + "i", data, pos)
        for k in range(n):
            metrics.append(struct.unpack_from(e + "5h", data, pos + 4 + 12 * k))

    fmt, e, pos = reader(8)
    (n,) = struct.unpack_from(e + "i", data, pos)
    offsets = struct.unpack_from(e + "%di" % n, data, pos + 4)
    bits_at = pos + 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    msb_bit = bool(fmt & 8)
    msb_byte = bool(fmt & 4)
    unit = 1 << ((fmt >> 4) & 3)

    def glyph_rows(k):
        lsb, rsb, width, asc, desc = metrics[k][:5]
        w, h = rsb - lsb, asc + desc
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        raw = bytearray(data[bits_at + offsets[k]:bits_at + offsets[k] + stride * h])
        if msb_bit != msb_byte and unit > 1:
            for s in range(0, len(raw), unit):
                raw[s:s + unit] = raw[s:s + unit][::-1]
        if not msb_bit:
            raw = bytearray(int("{:08b}".format(b)[::-1], 2) for b in raw)
        rows = []
        for r in range(h):
            v = int.from_bytes(raw[r * stride:(r + 1) * stride], "big")
            rows.append(v >> (stride * 8 - w) if w else 0)
        return lsb, w, asc, desc, rows

    fmt, e, pos = reader(32)
    min2, max2, min1, max1, _default = struct.unpack_from(e + "5h", data, pos)
    span = max2 - min2 + 1
    total = span * (max1 - min1 + 1)
    index = struct.unpack_from(e + "%dH" % total, data, pos + 10)
    glyphs = {}
    for i, k in enumerate(index):
        if k != 0xFFFF and k < len(metrics):
            code = (min1 + i // span) << 8 | (min2 + i % span)
            glyphs[code] = glyph_rows(k)
    return {"ascent": font_ascent, "descent": font_descent, "props": props, "glyphs": glyphs}
