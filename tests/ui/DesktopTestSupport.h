#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "UiTestSupport.h"
#include "support/RomFixture.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/RomTableModel.h"
#include "ui/Settings.h"

// What the tests of the desktop's search windows share: a titled ROM, the list's columns by
// their titles, and a Search of one folder as the user starts it from the directory box.
namespace uitest {

inline fixture::RomRecipe Titled(const char* szTitle, std::uint32_t nSeed, std::uint8_t nCgb = 0) {
    fixture::RomRecipe rom;
    rom.strTitle = szTitle;
    rom.nSeed = nSeed;
    rom.nCgbFlag = nCgb;
    return rom;
}

// The column of that title, or -1.
inline int FindColumn(const CRomTableModel& model, const char* szTitle) {
    for (int i = 0; i < model.columnCount(); ++i) {
        if (model.headerData(i, Qt::Horizontal).toString() == QLatin1String(szTitle)) return i;
    }
    return -1;
}

inline QStringList ColumnTexts(const CRomTableModel& model, int nColumn) {
    QStringList texts;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
        texts << model.data(model.index(nRow, nColumn)).toString();
    }
    return texts;
}

inline void Search(CMainFrame& frame, const std::string& strDir) {
    StoreValue(kKeyGbDirs, QString::fromStdString(strDir) + QStringLiteral("|0|"));
    frame.LoadDirectoryCombo(kKeyGbDirs);
    frame.GetDirCombo().setCurrentIndex(0);
    frame.GetView().OnSearch();
}

}  // namespace uitest
