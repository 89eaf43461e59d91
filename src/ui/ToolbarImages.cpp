/*
 * Turns character patterns into the toolbar images and the small sizes of the program icon. Paint
 * copies a pattern into an image pixel by pixel, with ColourOf translating each character.
 * MakeToolbarStrip lays the patterns of kStrip side by side, and MakeToolIcon cuts one of them out
 * again. Light grey serves as both background and transparency key: WithTransparentGrey clears
 * each pixel of exactly that colour.
 */
#include "ui/ToolbarImages.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QPixmap>
#include <array>
#include <string_view>

namespace {

using Pattern = std::array<std::string_view, kToolImageHeight>;

// qRgb sets alpha to 255, so this value equals an opaque grey pixel read back from an image, which
// WithTransparentGrey depends on.
constexpr QRgb kLightGrey = qRgb(192, 192, 192);

// One character per pixel; '.' is the background.
QRgb ColourOf(char c) {
    switch (c) {
        case 'k':
            return qRgb(0, 0, 0);
        case 'w':
            return qRgb(255, 255, 255);
        case 'y':
            return qRgb(255, 255, 0);
        case 'r':
            return qRgb(255, 0, 0);
        case 'b':
            return qRgb(0, 0, 255);
        case 'c':
            return qRgb(0, 255, 255);
        case 'g':
            return qRgb(128, 128, 128);
        // Any character without a case of its own becomes background, not just '.'.
        default:
            return kLightGrey;
    }
}

constexpr Pattern kBlank = {
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................",
};

constexpr Pattern kMagnifier = {
    "................", "...kkkkk........", "..kwwccck.......", ".kwwccccck......",
    ".kwcccccck......", ".kccccccck......", ".kccccccck......", "..kcccccgk......",
    "...kkkkk.kk.....", ".........kkk....", "..........kkk...", "...........kkk..",
    "............kkk.", ".............kk.", "................",
};

constexpr Pattern kMagnifierPlus = {
    "................", "...kkkkk........", "..kwwccck.......", ".kwwckccck......",
    ".kwckkkcck......", ".kccckccck......", ".kccccccck......", "..kcccccgk......",
    "...kkkkk.kk.....", ".........kkk....", "..........kkk...", "...........kkk..",
    "............kkk.", ".............kk.", "................",
};

constexpr Pattern kTicksAndCross = {
    "................", "....r...........", "...r............", "r.r...k.k.k.k.k.",
    ".r..............", "................", "....r...........", "...r............",
    "r.r...k.k.k.k.k.", ".r..............", "................", "r..r............",
    ".rr...k.k.k.k.k.", ".rr.............", "r..r............",
};

constexpr Pattern kQuestionMark = {
    "................", ".....kkkkk......", "....kyyyyyk.....", "...kyykkkyyk....",
    "...kyk...kyk....", "....k...kyyk....", ".......kyyk.....", "......kyyk......",
    "......kyyk......", ".......kk.......", "......kkkk......", "......kyyk......",
    "......kyyk......", ".......kk.......", "................",
};

constexpr Pattern kArrowQuestion = {
    "k........bbbb...", "kk......bb..bb..", "kkk.........bb..", "kkkk.......bb...",
    "kkkkk.....bb....", "kkkkkk....bb....", "kkkkkkk.........", "kkkk......bb....",
    "kk.kk.....bb....", "k..kk...........", "....kk..........", "....kk..........",
    "................", "................", "................",
};

// Checked at compile time, so Paint can index rows without testing their length. A pattern with
// too few rows fails too: the missing ones are empty views of size 0.
constexpr bool AllRowsFit(const Pattern& pattern) {
    for (std::string_view row : pattern) {
        if (row.size() != kToolImageWidth) return false;
    }
    return true;
}

static_assert(AllRowsFit(kBlank) && AllRowsFit(kMagnifier) && AllRowsFit(kMagnifierPlus) &&
              AllRowsFit(kTicksAndCross) && AllRowsFit(kQuestionMark) &&
              AllRowsFit(kArrowQuestion));

// The strip's images in toolbar order; the combo box's place is blank like the first two.
constexpr std::array<const Pattern*, kToolImageCount> kStrip = {
    &kBlank,         &kBlank,         &kBlank,        &kMagnifier,
    &kMagnifierPlus, &kTicksAndCross, &kQuestionMark, &kArrowQuestion,
};

// The whole 16 by 15 block must fit into the image at nLeft, nTop. Background characters are
// painted as well, so the block overwrites what was there.
void Paint(QImage& image, const Pattern& pattern, int nLeft, int nTop) {
    for (int y = 0; y < kToolImageHeight; ++y) {
        const std::string_view row = pattern[static_cast<std::size_t>(y)];
        for (int x = 0; x < kToolImageWidth; ++x) {
            image.setPixel(nLeft + x, nTop + y, ColourOf(row[static_cast<std::size_t>(x)]));
        }
    }
}

QImage WithTransparentGrey(QImage image) {
    // The conversion has to come first, since RGB32 stores no alpha and could not hold a
    // transparent pixel. The darker grey of 'g' (128) differs from the key and stays visible.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kLightGrey) image.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

}  // namespace

QImage MakeToolbarStrip() {
    QImage strip(kToolImageWidth * kToolImageCount, kToolImageHeight, QImage::Format_RGB32);
    // Image i starts at x = i * 16 in a strip 8 * 16 = 128 pixels wide, so the magnifier, number
    // 3, fills columns 48 to 63.
    for (int i = 0; i < kToolImageCount; ++i) {
        Paint(strip, *kStrip[static_cast<std::size_t>(i)], i * kToolImageWidth, 0);
    }
    return strip;
}

QIcon MakeToolIcon(ToolImage image) {
    // The enum value is used directly as the position in the strip, so ToolImage and kStrip must
    // keep the same order.
    const int nIndex = static_cast<int>(image);
    const QImage one =
        MakeToolbarStrip().copy(nIndex * kToolImageWidth, 0, kToolImageWidth, kToolImageHeight);
    return QIcon(QPixmap::fromImage(WithTransparentGrey(one)));
}

QIcon MakeAppIcon() {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(kLightGrey);
    // The pattern has 15 rows and the icon 16. Starting at row 1 fills rows 1 to 15, and row 0
    // keeps the grey of the fill, which becomes transparent next.
    Paint(small, kQuestionMark, 0, 1);
    small = WithTransparentGrey(small);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(small));
    // Doubling with the fast transformation turns each pixel into a 2 by 2 block. Smoothing would
    // blend the outline with the transparent surroundings and blur it.
    icon.addPixmap(
        QPixmap::fromImage(small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // The larger forms are the renderings of the SVG icon that the desktop's menu shows too.
    QDirIterator larger(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (larger.hasNext()) icon.addFile(larger.next());
    return icon;
}
