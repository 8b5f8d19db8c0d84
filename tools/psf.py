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
