// The error dialog's picture: a title bar, the report's lines and Yes / No
// buttons, drawn with the built-in font on an image of its own.
#include "screen/internal.h"
#include "screen/window_internal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace screen {
namespace {

// The colours of a plain desktop dialog.
struct DialogColours {
    uint32_t frame, titleBar, face, buttonFace, ink, titleInk;
};
// Each colour has alpha 0xFF, so every box filled with it covers what lies beneath; only NoPaper
// is transparent.
constexpr DialogColours Colours{0xFF404040, 0xFF000080, 0xFFD4D0C8, 0xFFE8E8E8, 0xFF000000, 0xFFFFFFFF};
// Alpha 0 writes nothing: glyphs keep the face they are drawn on.
constexpr uint32_t NoPaper = 0x00000000;

// Clips the box to the image: rows and columns outside 0..height and 0..width are skipped, so a
// box partly off the image fills only its visible part, and a zero or negative w or h fills
// nothing.
void FillBox(Image& d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t j = std::max(0, y); j < std::min(d.height, y + h); ++j)
        for (int32_t i = std::max(0, x); i < std::min(d.width, x + w); ++i)
            d.argb[static_cast<size_t>(j) * d.width + i] = colour;
}

// Each byte takes one 8-pixel cell to the right of the last, with no wrapping; the offset is
// widened to 64 bits so a long text cannot overflow x.
void DrawLabel(Image& d, int32_t x, int32_t y, const std::string& text, uint32_t ink) {
    for (size_t k = 0; k < text.size(); ++k)
        DrawGlyphCell(d, x + static_cast<int64_t>(k) * 8, y, static_cast<uint8_t>(text[k]), ink, NoPaper);
}

// Always yields at least one line, and '\r' is dropped so CRLF splits like LF; "a\nb\n" gives "a",
// "b" and an empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    return lines;
}

}  // namespace

DialogPicture DrawErrorDialog(const ErrorReport& report) {
    const std::vector<std::string> lines = SplitLines(report.text);
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    constexpr int32_t ButtonW = 72, ButtonH = 24, Gap = 24, TitleH = 22, Margin = 16;
    Image d;
    d.kind = ImageKind::Argb32;
    // The widest of three needs: the title plus 8 pixels each side, the longest line plus margins,
    // and both buttons plus gap and margins (200); a 40-character line gives 352.
    d.width = std::max({static_cast<int32_t>(report.title.size()) * 8 + 2 * 8,
                        static_cast<int32_t>(longest) * 8 + 2 * Margin, 2 * ButtonW + Gap + 2 * Margin});
    const int32_t textTop = TitleH + Margin;
    // Three lines give textTop 38, buttonTop 38 + 48 + 16 = 102 and height 102 + 24 + 12 = 138.
    const int32_t buttonTop = textTop + static_cast<int32_t>(lines.size()) * 16 + Margin;
    d.height = buttonTop + ButtonH + 12;
    // The whole image starts as frame colour; the face and title bar are filled one pixel in,
    // leaving a one-pixel border.
    d.argb.assign(static_cast<size_t>(d.width) * d.height, Colours.frame);
    FillBox(d, 1, 1, d.width - 2, d.height - 2, Colours.face);
    FillBox(d, 1, 1, d.width - 2, TitleH - 1, Colours.titleBar);
    DrawLabel(d, 8, 3, report.title, Colours.titleInk);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawLabel(d, Margin, textTop + static_cast<int32_t>(i) * 16, lines[i], Colours.ink);
    DialogPicture dialog;
    // Centres the pair: a width of 352 puts Yes at 92 and No at 188.
    const int32_t left = (d.width - (2 * ButtonW + Gap)) / 2;
    dialog.buttons[0] = {left, buttonTop, ButtonW, ButtonH, 1};
    dialog.buttons[1] = {left + ButtonW + Gap, buttonTop, ButtonW, ButtonH, 0};
    const char* captions[2] = {"Yes", "No"};
    for (int i = 0; i < 2; ++i) {
        const DialogButton& b = dialog.buttons[i];
        FillBox(d, b.x, b.y, b.w, b.h, Colours.frame);
        FillBox(d, b.x + 1, b.y + 1, b.w - 2, b.h - 2, Colours.buttonFace);
        const std::string caption = captions[i];
        // "Yes" is 24 pixels wide, so it starts 24 pixels into the 72-pixel button, and 4 pixels
        // down.
        DrawLabel(d, b.x + (b.w - static_cast<int32_t>(caption.size()) * 8) / 2, b.y + (b.h - 16) / 2, caption,
                  Colours.ink);
    }
    dialog.picture = {std::move(d.argb), d.width, d.height};
    return dialog;
}

// Edges are half-open, so adjacent pixels never hit two buttons; returns 0 for Yes, 1 for No, -1
// elsewhere.
int DialogButtonAt(const DialogPicture& dialog, int32_t x, int32_t y) {
    for (int i = 0; i < 2; ++i) {
        const DialogButton& b = dialog.buttons[i];
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return i;
    }
    return -1;
}

}  // namespace screen
