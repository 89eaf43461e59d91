// The desktop over searches that cannot go on, and over names built to mislead: a search
// that runs out of memory says so in a box and keeps its rows; counts of reports do not wrap;
// names that would reorder or hide their text show it escaped.
#include <QAction>
#include <QComboBox>
#include <QtTest>
#include <cstdint>
#include <new>

#include "UiTestSupport.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"

namespace {

void SelectFolder(CMainFrame& frame, const std::string& strDir) {
    const ComboItem item = MakeComboItem({strDir, false});
    QComboBox& combo = frame.GetDirCombo();
    combo.clear();
    combo.addItem(QString::fromStdString(item.strText));
    combo.setItemData(0, QByteArray::fromStdString(item.strText), kComboTextRole);
    combo.setItemData(0, item.nItemData, kComboItemDataRole);
    combo.setCurrentIndex(0);
}

QStringList Column0(CMainFrame& frame) {
    CRomTableModel& model = frame.GetView().GetModel();
    QStringList texts;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
        texts << model.data(model.index(nRow, 0)).toString();
    }
    return texts;
}

std::vector<std::uint8_t> Image(std::uint32_t nSeed, bool bLogo) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bLogo = bLogo;
    return fixture::MakeRomImage(rom);
}

}  // namespace

class SearchFailureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }

    // Memory runs out at the second report: the box says so, the rows found stay, and the
    // next search can start.
    void searchThatRunsOutOfMemoryKeepsItsRows() {
        fixture::CTempDir dir;
        dir.WriteBytes("a.gb", Image(1, false));
        dir.WriteBytes("b.gb", Image(2, false));
        dir.WriteBytes("c.gb", Image(3, false));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());
        frame.GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        uitest::CMessageRecorder recorder;
        recorder.m_onMessage = [](const QString& strText) {
            if (strText.startsWith(QStringLiteral("b.gb"))) throw std::bad_alloc();
        };

        frame.GetAction(ID_SEARCH)->trigger();

        QCOMPARE(recorder.m_messages,
                 (QStringList{"a.gb\nNintendo Logo incorrect!", "b.gb\nNintendo Logo incorrect!",
                              QString::fromLatin1(kOutOfMemoryText)}));
        QCOMPARE(Column0(frame), (QStringList{"a.gb", "b.gb"}));
        QCOMPARE(doc.GetEntryCount(), 2);
        QVERIFY(frame.GetAction(ID_SEARCH)->isEnabled());
    }

    // The reports a search hid are counted past 2^31: the pairs of 65,537 copies.
    void hiddenReportsAreCountedPastTwoToTheThirtyOne() {
        constexpr std::int64_t kManyPairs = std::int64_t{65537} * 65536 / 2;
        const QStringList lines =
            MakeReportListText({QStringLiteral("Found dupes!\na.gb = b.gb")}, kManyPairs - 1)
                .split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("2147516416 reports were not shown:"));
        QCOMPARE(lines.last(), QStringLiteral("(2147516415 more not listed)"));
    }

    void namesThatWouldReorderOrHideShowEscaped() {
        fixture::CTempDir dir;
        // Shown raw, the first reads "x.gb" and the second as nothing but ".gb".
        dir.WriteBytes(
            "\xE2\x80\xAE"
            "bg.x.gb",
            Image(1, true));
        dir.WriteBytes("\xE2\x80\x8B\xE2\x80\x8D.gb", Image(2, true));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());

        frame.GetAction(ID_SEARCH)->trigger();

        QCOMPARE(Column0(frame), (QStringList{"\\u200B\\u200D.gb", "\\u202Ebg.x.gb"}));
    }
};

QTEST_MAIN(SearchFailureTest)
#include "SearchFailureTest.moc"
