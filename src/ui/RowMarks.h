#pragma once

#include <QIcon>

// The marks in the File Name cell of a row whose ROM is damaged, is named in a duplicate
// pair, or both. Drawn here like the toolbar images, so no image file is needed.
enum class RowMark { kDamaged, kDupe, kDamagedDupe };

QIcon MakeRowMark(RowMark mark);
