#pragma once

#include <QIcon>
#include <QImage>

// The toolbar's images, drawn here from pixel patterns so that no image file from elsewhere
// is needed: one strip of eight 16x15 images on light grey (192, 192, 192), in the order of
// the toolbar's non-separator items.
enum class ToolImage {
    kBlank1,
    kBlank2,
    kDirCombo,
    kSearch,
    kSearchAdd,
    kCertainRoms,
    kAbout,
    kContextHelp,
};

inline constexpr int kToolImageWidth = 16;
inline constexpr int kToolImageHeight = 15;
inline constexpr int kToolImageCount = 8;

// The strip as a 16-colour bitmap would hold it, light grey background included.
QImage MakeToolbarStrip();
// One button's icon: its image with the light grey turned transparent, as a toolbar shows
// the background in its own face colour.
QIcon MakeToolIcon(ToolImage image);
// The program's icon: a yellow question mark outlined in black on a transparent background,
// drawn here at 16x16 and 32x32, and rendered from the SVG icon in the larger sizes.
QIcon MakeAppIcon();
