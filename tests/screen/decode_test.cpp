// The PNG and JPEG decoders against the independent stb_image decoder: PNG
// pixels identical for every colour type, depth, transparency, filter and
// interlacing; JPEG within a small tolerance. PNG fixtures are written here by
// a small encoder (stored deflate blocks), so that every case is exact. The
// PNG decoder also against libspng, the one it replaced: the same pixels and
// the same files refused.
#include "support.h"

#include "../stb_image_static.h"
#include "screen/testing.h"

#include <spng.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<unsigned char>;

uint32_t Crc32(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t at = 0; at < n; at += 1u << 30)
        crc = static_cast<uint32_t>(::crc32(crc, p + at, static_cast<uInt>(std::min<size_t>(n - at, 1u << 30))));
    return crc;
}

void Be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& body) {
    Be32(png, static_cast<uint32_t>(body.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc32(png.data() + start, png.size() - start));
}

// zlib stream of stored blocks.
Bytes Stored(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(n & 255), z.push_back(n >> 8), z.push_back(~n & 255), z.push_back((~n >> 8) & 255);
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    Be32(z, b << 16 | a);
    return z;
}

int Channels(int colorType) {
    return colorType == 0 ? 1 : colorType == 2 ? 3 : colorType == 3 ? 1 : colorType == 4 ? 2 : 4;
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters one packed row with filter `type` against the row before it.
Bytes Filter(const Bytes& row, const Bytes& prior, int type, int bpp) {
    Bytes out(row.size() + 1);
    out[0] = static_cast<unsigned char>(type);
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prior[i], c = i >= size_t(bpp) ? prior[i - bpp] : 0;
        const int predictor = type == 0   ? 0
                              : type == 1 ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                                          : Paeth(a, b, c);
        out[i + 1] = static_cast<unsigned char>(row[i] - predictor);
    }
    return out;
}

struct PngCase {
    const char* name;
    int colorType;
    int depth;
    bool trns;
    bool interlaced;
    int width = 13;
    int height = 11;
};

// A PNG of random samples (each within the depth), random row filters.
Bytes MakePng(const PngCase& c, Lcg& random) {
    const int channels = Channels(c.colorType), bpp = std::max(1, channels * c.depth / 8);
    const uint32_t maxSample = (1u << c.depth) - 1;
    std::vector<std::vector<uint32_t>> samples(size_t(c.height), std::vector<uint32_t>(size_t(c.width * channels)));
    for (auto& row : samples)
        for (auto& s : row) s = random.Next() % (maxSample + 1);
    // Some pixels take the tRNS colour exactly.
    if (c.trns)
        for (int y = 0; y < c.height; y += 2)
            for (int ch = 0; ch < channels; ++ch) samples[size_t(y)][size_t(ch)] = samples[0][size_t(ch)];
    Bytes raw;
    const auto emit = [&](const std::vector<int>& xs, int y, Bytes& prior) {
        Bytes row((xs.size() * channels * c.depth + 7) / 8, 0);
        size_t bit = 0;
        for (int x : xs)
            for (int ch = 0; ch < channels; ++ch, bit += c.depth) {
                const uint32_t s = samples[size_t(y)][size_t(x * channels + ch)];
                if (c.depth == 16) {
                    row[bit / 8] = static_cast<unsigned char>(s >> 8),
                              row[bit / 8 + 1] = static_cast<unsigned char>(s);
                } else {
                    row[bit / 8] |= static_cast<unsigned char>(s << (8 - c.depth - bit % 8));
                }
            }
        if (prior.size() != row.size()) prior.assign(row.size(), 0);
        const Bytes filtered = Filter(row, prior, static_cast<int>(random.Next() % 5), bpp);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        prior = row;
    };
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    for (int pass = 0; pass < (c.interlaced ? 7 : 1); ++pass) {
        const int x0 = c.interlaced ? start[pass][0] : 0, dx = c.interlaced ? step[pass][0] : 1;
        const int y0 = c.interlaced ? start[pass][1] : 0, dy = c.interlaced ? step[pass][1] : 1;
        std::vector<int> xs;
        for (int x = x0; x < c.width; x += dx) xs.push_back(x);
        if (xs.empty()) continue;
        Bytes prior;
        for (int y = y0; y < c.height; y += dy) emit(xs, y, prior);
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    Be32(ihdr, uint32_t(c.width));
    Be32(ihdr, uint32_t(c.height));
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(c.depth), static_cast<unsigned char>(c.colorType), 0, 0,
                             static_cast<unsigned char>(c.interlaced ? 1 : 0)});
    Chunk(png, "IHDR", ihdr);
    if (c.colorType == 3) {
        Bytes plte;
        for (uint32_t i = 0; i <= maxSample; ++i)
            for (int k = 0; k < 3; ++k) plte.push_back(static_cast<unsigned char>(random.Next()));
        Chunk(png, "PLTE", plte);
    }
    if (c.trns) {
        Bytes trns;
        if (c.colorType == 3) {
            for (uint32_t i = 0; i <= std::min(maxSample, 200u); ++i)
                trns.push_back(static_cast<unsigned char>(random.Next()));
        } else {
            for (int ch = 0; ch < channels; ++ch) {
                const uint32_t s = samples[0][size_t(ch)];
                trns.push_back(static_cast<unsigned char>(s >> 8)), trns.push_back(static_cast<unsigned char>(s));
            }
        }
        Chunk(png, "tRNS", trns);
    }
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", {});
    return png;
}

// The independent decoder's pixels as 0xAARRGGBB.
std::vector<uint32_t> StbArgb(const Bytes& file, int& width, int& height) {
    int channels = 0;
    stbi_uc* p = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    std::vector<uint32_t> argb;
    if (p == nullptr) return argb;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        argb.push_back(uint32_t(p[4 * i + 3]) << 24 | uint32_t(p[4 * i]) << 16 | uint32_t(p[4 * i + 1]) << 8 |
                       p[4 * i + 2]);
    stbi_image_free(p);
    return argb;
}

std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    const struct {
        int colorType;
        std::vector<int> depths;
    } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto& kind : kinds)
        for (int depth : kind.depths)
            for (bool trns : {false, true})
                for (bool interlaced : {false, true}) {
                    if (trns && (kind.colorType == 4 || kind.colorType == 6)) continue;  // no tRNS with alpha
                    cases.push_back({"", kind.colorType, depth, trns, interlaced});
                }
    cases.push_back({"one pixel", 6, 8, false, true, 1, 1});
    cases.push_back({"narrower than a pass", 2, 8, false, true, 3, 2});
    cases.push_back({"wide", 6, 16, false, false, 300, 3});
    return cases;
}

std::string Describe(const PngCase& c) {
    return std::string(c.name) + " type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth) +
           (c.trns ? " tRNS" : "") + (c.interlaced ? " interlaced" : "");
}

TEST(PngDecoder, SamePixelsAsTheGeneralDecoderForEveryKindOfPng) {
    Lcg random{12345};
    for (const PngCase& c : PngCases()) {
        const Bytes png = MakePng(c, random);
        const std::string what = Describe(c);
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = StbArgb(png, width, height);
        ASSERT_FALSE(expected.empty()) << what;
        const screen::Decoded decoded = screen::DecodePng(png.data(), png.size());
        ASSERT_EQ(decoded.status, screen::DecodeStatus::Decoded) << what;
        EXPECT_EQ(decoded.image->width, width) << what;
        EXPECT_EQ(decoded.image->height, height) << what;
        EXPECT_EQ(decoded.image->argb, expected) << what;
    }
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::filesystem::path Corpus =
    std::filesystem::path(BREVOLANDIS_SOURCE_DIR) / "tests/fuzz/corpus/load_save_bmp";

// Every PNG of the fuzz corpus (broken ones included) that both decoders
// read gives identical pixels; the named seeds must be read by libspng
// itself. Every named JPEG seed is within 3 per channel, but for one column:
// with chroma halved across (4:2:2) the general decoder weights the last two
// chroma samples the wrong way round for the second-last pixel of each row.
TEST(FastDecoders, AgreeWithTheGeneralDecoderOnTheCorpus) {
    constexpr int JpegTolerance = 3;
    int pngs = 0, jpegs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Corpus)) {
        const Bytes file = ReadBytes(entry.path());
        const std::string name = entry.path().filename().string();
        const bool png = screen::IsPng(file.data(), file.size()), jpeg = screen::IsJpeg(file.data(), file.size());
        const bool seed = name.find('.') != std::string::npos;  // named by hand, not by the fuzzer
        if (!png && !(jpeg && seed)) continue;
        const screen::Decoded decoded =
            png ? screen::DecodePng(file.data(), file.size()) : screen::DecodeJpeg(file.data(), file.size());
        if (name.rfind("cmyk", 0) == 0) {  // no RGB from the library: the general decoder reads it
            EXPECT_EQ(decoded.status, screen::DecodeStatus::Failed);
            EXPECT_EQ(screen::DecodeGeneral(file.data(), file.size()).status, screen::DecodeStatus::Decoded);
            continue;
        }
        if (decoded.status != screen::DecodeStatus::Decoded) {
            EXPECT_FALSE(seed && name != "truncated.png" && name != "huge_declared.png") << name;
            continue;
        }
        if (decoded.image->argb.size() > (size_t(1) << 20)) continue;  // keep the test quick
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = StbArgb(file, width, height);
        if (expected.empty()) continue;
        ASSERT_EQ(decoded.image->width, width) << name;
        ASSERT_EQ(decoded.image->height, height) << name;
        if (png) {
            ++pngs;
            EXPECT_EQ(decoded.image->argb, expected) << name;
            continue;
        }
        ++jpegs;
        int ss = -1, w = 0, h = 0, cs = 0;
        tjhandle handle = tjInitDecompress();
        tjDecompressHeader3(handle, file.data(), static_cast<unsigned long>(file.size()), &w, &h, &ss, &cs);
        tjDestroy(handle);
        const int skipColumn = ss == TJSAMP_422 ? 2 * ((width + 1) / 2 - 1) : -1;
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const uint32_t a = decoded.image->argb[i], b = expected[i];
            EXPECT_EQ(a >> 24, 255u) << name;
            if (int(i % size_t(width)) == skipColumn) continue;
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
        }
        EXPECT_LE(worst, JpegTolerance) << name;
    }
    EXPECT_GE(pngs, 10);
    EXPECT_GE(jpegs, 5);
}

// libspng as this layer used it before libpng took over: the reference for
// what a PNG decodes to and which PNGs are refused.
struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

screen::Decoded SpngDecode(const Bytes& file) {
    screen::Decoded out;
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx || spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE) != 0 ||
        spng_set_chunk_limits(ctx.get(), size_t(1) << 26, size_t(1) << 26) != 0 ||
        spng_set_png_buffer(ctx.get(), file.data(), file.size()) != 0)
        return out;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return out;
    if (!screen::FitsPixelCap(ihdr.width, ihdr.height)) return screen::TooLargePicture(ihdr.width, ihdr.height);
    const int32_t width = static_cast<int32_t>(ihdr.width), height = static_cast<int32_t>(ihdr.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    size_t length = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length) != 0 || length != rowBytes * size_t(height))
        return out;
    std::unique_ptr<screen::Image> image = screen::NewArgbImage(width, height);
    uint32_t* pixels = image->argb.data();
    const auto toArgb = [](uint32_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0xFF00FF00u) | (p[i] & 0xFFu) << 16 | (p[i] >> 16 & 0xFFu);
    };
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        if (spng_decode_image(ctx.get(), pixels, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return out;
        toArgb(pixels, image->argb.size());
    } else {
        if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) !=
            0)
            return out;
        for (int32_t y = 0; y < height; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
            const int error = spng_decode_row(ctx.get(), row, rowBytes);
            if (error != 0 && !(error == SPNG_EOI && y == height - 1)) return out;
            toArgb(row, static_cast<size_t>(width));
        }
    }
    out.status = screen::DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

// The offsets at which each chunk starts (after the signature), and the end.
std::vector<size_t> ChunkStarts(const Bytes& png) {
    std::vector<size_t> starts;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        starts.push_back(at);
        const size_t length =
            size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (length > png.size() - at - 12) break;
        at += 12 + length;
    }
    starts.push_back(at);
    return starts;
}

// The two decoders agree on `file`: both refuse it, or both decode it to the same pixels.
void ExpectSameAsSpng(const Bytes& file, const std::string& what) {
    const screen::Decoded expected = SpngDecode(file);
    const screen::Decoded decoded = screen::DecodePng(file.data(), file.size());
    ASSERT_EQ(decoded.status, expected.status) << what;
    if (expected.status == screen::DecodeStatus::TooLarge) {
        EXPECT_EQ(decoded.width, expected.width) << what;
        EXPECT_EQ(decoded.height, expected.height) << what;
    }
    if (expected.status != screen::DecodeStatus::Decoded) return;
    EXPECT_EQ(decoded.image->width, expected.image->width) << what;
    EXPECT_EQ(decoded.image->height, expected.image->height) << what;
    EXPECT_EQ(decoded.image->argb, expected.image->argb) << what;
}

// Every kind of PNG whole, cut short at every byte, with a wrong checksum in
// each chunk, with bytes after IEND and declared too large.
TEST(PngDecoder, AgreesWithLibspngOnEveryKindOfPngWholeAndBroken) {
    Lcg random{777};
    for (const PngCase& c : PngCases()) {
        const Bytes png = MakePng(c, random);
        const std::string what = Describe(c);
        ASSERT_EQ(SpngDecode(png).status, screen::DecodeStatus::Decoded) << what;
        ExpectSameAsSpng(png, what);
        for (size_t cut = 0; cut < png.size(); ++cut)
            ExpectSameAsSpng(Bytes(png.begin(), png.begin() + cut), what + " cut at " + std::to_string(cut));
        const std::vector<size_t> starts = ChunkStarts(png);
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            Bytes bad = png;
            bad[starts[i + 1] - 1] ^= 0x40;
            ExpectSameAsSpng(bad, what + " wrong checksum in chunk " + std::to_string(i));
        }
        Bytes trailing = png;
        trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
        ExpectSameAsSpng(trailing, what + " bytes after IEND");
        // Declared larger than the pixel cap, whole and cut right after IHDR.
        Bytes huge = png;
        huge[18] = 0x40, huge[19] = 0, huge[22] = 0x40, huge[23] = 0x01;  // 16384 x 16385
        ExpectSameAsSpng(huge, what + " declared too large");
        ExpectSameAsSpng(Bytes(huge.begin(), huge.begin() + 37), what + " declared too large, cut after IHDR");
    }
}

// The corpus's PNGs (broken ones included), each whole, cut short in every
// chunk and with a wrong checksum in every chunk.
TEST(PngDecoder, AgreesWithLibspngOnTheCorpus) {
    int pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Corpus)) {
        const Bytes file = ReadBytes(entry.path());
        if (!screen::IsPng(file.data(), file.size())) continue;
        ++pngs;
        const std::string name = entry.path().filename().string();
        ExpectSameAsSpng(file, name);
        const std::vector<size_t> starts = ChunkStarts(file);
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            const size_t middle = (starts[i] + starts[i + 1]) / 2;
            ExpectSameAsSpng(Bytes(file.begin(), file.begin() + middle),
                             name + " cut at " + std::to_string(middle));
            Bytes bad = file;
            bad[starts[i + 1] - 1] ^= 0x40;
            ExpectSameAsSpng(bad, name + " wrong checksum in chunk " + std::to_string(i));
        }
    }
    EXPECT_GE(pngs, 10);
}

// The program never uses text, profiles or other ancillary chunks: however
// many there are and however large, the picture is read as without them.
TEST(PngDecoder, SkipsAncillaryChunksWhateverTheirNumberAndSize) {
    Lcg random{99};
    const Bytes plain = MakePng({"", 6, 8, false, false}, random);
    const screen::Decoded expected = screen::DecodePng(plain.data(), plain.size());
    ASSERT_EQ(expected.status, screen::DecodeStatus::Decoded);
    const std::vector<size_t> starts = ChunkStarts(plain);
    const struct {
        const char* type;
        size_t count;
        size_t bytes;
        bool afterImage;
    } cases[] = {
        {"tEXt", 1001, 16, false}, {"tEXt", 1, (size_t(1) << 26) + 1, false},
        {"zTXt", 1500, 16, false}, {"iTXt", 1001, 16, true},
        {"tEXt", 1001, 16, true},  {"prVt", 2000, 8, false},
    };
    for (const auto& c : cases) {
        Bytes text(c.bytes, 'x');
        std::memcpy(text.data(), "Comment\0", 8);
        Bytes chunks;
        for (size_t i = 0; i < c.count; ++i) Chunk(chunks, c.type, text);
        // After IHDR, or between the image data and IEND.
        Bytes png = plain;
        png.insert(png.begin() + std::ptrdiff_t(c.afterImage ? starts[starts.size() - 2] : starts[1]),
                   chunks.begin(), chunks.end());
        const std::string what =
            std::to_string(c.count) + " " + c.type + " of " + std::to_string(c.bytes) + " bytes";
        const screen::Decoded decoded = screen::DecodePng(png.data(), png.size());
        EXPECT_EQ(decoded.status, screen::DecodeStatus::Decoded) << what;
        if (decoded.status != screen::DecodeStatus::Decoded) continue;
        EXPECT_EQ(decoded.image->argb, expected.image->argb) << what;
    }
}

// libjpeg-turbo reports junk before a marker as a warning, and the file is
// read as if the junk were not there (not handed on to the general decoder).
TEST(JpegDecoder, JunkBeforeAMarkerIsOnlyAWarning) {
    const Bytes good = ReadBytes(Corpus / "yuv420.jpg");
    Bytes junk = good;
    const unsigned char startOfFrame[] = {0xFF, 0xC0};
    const auto sof = std::search(junk.begin(), junk.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(sof, junk.end());
    junk.insert(sof, {0x28, 0x28, 0x28, 0x28, 0x28});
    const screen::Decoded expected = screen::DecodeJpeg(good.data(), good.size());
    const screen::Decoded decoded = screen::DecodeJpeg(junk.data(), junk.size());
    ASSERT_EQ(expected.status, screen::DecodeStatus::Decoded);
    ASSERT_EQ(decoded.status, screen::DecodeStatus::Decoded);
    EXPECT_EQ(decoded.image->argb, expected.image->argb);
}

// The SOS segments of a JPEG, where each starts.
std::vector<size_t> Scans(const Bytes& jpeg) {
    std::vector<size_t> scans;
    for (size_t p = 2; p + 3 < jpeg.size();) {
        if (jpeg[p] != 0xFF || jpeg[p + 1] == 0xFF) {
            ++p;
            continue;
        }
        const unsigned marker = jpeg[p + 1];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xD9) break;
        if (marker == 0xDA) scans.push_back(p);
        p += 2 + (size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
    }
    return scans;
}

// The JPEG with `count` scans in all: copies of its DC refinement scan (no
// data: every block's bit reads as 0), which both decoders take.
Bytes WithScans(const Bytes& jpeg, size_t count) {
    const std::vector<size_t> scans = Scans(jpeg);
    for (size_t at : scans) {
        const size_t components = jpeg[at + 4], spectral = at + 5 + 2 * components;
        if (jpeg[spectral] != 0 || jpeg[spectral + 1] != 0 || (jpeg[spectral + 2] >> 4) == 0) continue;
        const Bytes scan(jpeg.begin() + long(at), jpeg.begin() + long(spectral + 3));
        Bytes out(jpeg.begin(), jpeg.end() - 2);  // before the end of image
        for (size_t n = scans.size(); n < count; ++n) out.insert(out.end(), scan.begin(), scan.end());
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }
    return {};
}

// Each scan is a pass over every block: past 500 a JPEG is refused, by both
// decoders and before either decodes (a 40 KB file of 16384 x 8192 pixels
// would keep either busy for minutes).
TEST(JpegDecoders, AtMost500Scans) {
    for (const char* seed : {"progressive.jpg", "cmyk_progressive.jpg"}) {
        const Bytes file = ReadBytes(Corpus / seed);
        ASSERT_GT(Scans(file).size(), 2u) << seed;
        const bool cmyk = seed[0] == 'c';
        for (size_t count : {size_t(500), size_t(501)}) {
            const Bytes jpeg = WithScans(file, count);
            ASSERT_EQ(Scans(jpeg).size(), count) << seed;
            EXPECT_EQ(screen::WalkJpeg(jpeg.data(), jpeg.size()).scans, int64_t(count)) << seed;
            const screen::DecodeStatus expected =
                count <= 500 ? screen::DecodeStatus::Decoded : screen::DecodeStatus::Refused;
            if (cmyk) {
                EXPECT_EQ(screen::DecodeJpeg(jpeg.data(), jpeg.size()).status,
                          count <= 500 ? screen::DecodeStatus::Failed : screen::DecodeStatus::Refused)
                    << seed << " " << count;
                EXPECT_EQ(screen::DecodeGeneral(jpeg.data(), jpeg.size()).status, expected) << seed << " " << count;
            } else {
                EXPECT_EQ(screen::DecodeJpeg(jpeg.data(), jpeg.size()).status, expected) << seed << " " << count;
            }
        }
    }
}

// The general decoder's Huffman tables hold 256 codes: a table of 256 loads,
// one of 257 is refused (it would be written past its end).
TEST(JpegDecoders, HuffmanTableOf256CodesLoadsAnd257IsRefused) {
    const Bytes cmyk = ReadBytes(Corpus / "cmyk.jpg");
    for (int codes : {256, 257}) {
        // An AC table that no scan uses: 255 codes of 16 bits, the rest of 15.
        Bytes table = {0xFF, 0xC4, 0, 0, 0x13};
        for (int i = 0; i < 14; ++i) table.push_back(0);
        table.push_back(static_cast<unsigned char>(codes - 255));
        table.push_back(255);
        for (int i = 0; i < codes; ++i) table.push_back(static_cast<unsigned char>(i));
        table[2] = static_cast<unsigned char>((table.size() - 2) >> 8);
        table[3] = static_cast<unsigned char>((table.size() - 2) & 255);
        Bytes jpeg(cmyk.begin(), cmyk.begin() + 2);
        jpeg.insert(jpeg.end(), table.begin(), table.end());
        jpeg.insert(jpeg.end(), cmyk.begin() + 2, cmyk.end());
        EXPECT_EQ(screen::WalkJpeg(jpeg.data(), jpeg.size()).huffmanTablesFit, codes <= 256) << codes;
        EXPECT_EQ(screen::DecodeGeneral(jpeg.data(), jpeg.size()).status,
                  codes <= 256 ? screen::DecodeStatus::Decoded : screen::DecodeStatus::Refused)
            << codes;
    }
}

}  // namespace
