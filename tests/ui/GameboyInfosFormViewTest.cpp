/*
 * Checks the panel that shows one ROM's header, mostly by writing ROM files from recipes and
 * calling the view's OnUpdate() with a hint. The document supplies the selected entry's path, the
 * panel reads that file again and fills its text fields and chip boxes, and the hint's number
 * decides which of three fields are marked red on grey. Tests therefore add entries, and set
 * m_nSelected where the first entry isn't wanted, before sending the hint. One test goes the long
 * way, from a search in the main window to selected rows. A hook catches message boxes in
 * m_messages, where a failed read shows up.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "support/RomFixture.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

// Lets a whole recipe travel through a QTest data column. The macro has to stand outside any
// namespace and before the first addColumn() or QFETCH of the type.
Q_DECLARE_METATYPE(fixture::RomRecipe)

namespace {

using View = CGameboyInfosFormView;
using H = CGameboyHeader;

const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

struct MarkState {
    bool bRomSize;
    bool bChecksum;
    bool bComplement;
};

// Both colours are needed: red text alone does not count as a mark.
bool IsRed(const QLineEdit* pEdit) {
    return pEdit->palette().color(QPalette::Text) == kRed &&
           pEdit->palette().color(QPalette::Base) == kGrey;
}

MarkState Marks(const View& view) {
    return {IsRed(view.GetField(View::kRomSize)), IsRed(view.GetField(View::kChecksum)),
            IsRed(view.GetField(View::kComplement))};
}

// Texts come in the order of the Field enum, so expected lists start with the file name and end
// with the RAM size.
QStringList FieldTexts(const View& view) {
    QStringList texts;
    for (int i = 0; i < View::kFieldCount; ++i) {
        texts << view.GetField(static_cast<View::Field>(i))->text();
    }
    return texts;
}

// Follows the order of the Box enum, not the order in which boxes were ticked.
QStringList TickedBoxes(const View& view) {
    QStringList names;
    for (int i = 0; i < View::kBoxCount; ++i) {
        const QCheckBox* pBox = view.GetBox(static_cast<View::Box>(i));
        if (pBox->isChecked()) names << pBox->text();
    }
    return names;
}

// Sets just the path and the file name, since the panel takes the rest from the file itself. The
// document takes ownership of the entry.
void AddEntry(COrbiscoDoc& doc, const std::string& strPath) {
    auto pEntry = std::make_unique<CRomEntry>();
    pEntry->m_locator.strPath = strPath;
    pEntry->m_strFileName = std::filesystem::path(strPath).filename().string();
    doc.AddEntry(std::move(pEntry));
}

// Stored checksum 0x0ABC and complement 0x0A, whatever the image sums to.
fixture::RomRecipe WithSums(fixture::RomRecipe rom, std::uint8_t nHigh, std::uint8_t nLow,
                            std::uint8_t nComplement) {
    // With these on, the image builder would replace the poked values with right ones.
    rom.bFixChecksum = false;
    rom.bFixComplement = false;
    // The checksum is stored high byte first: 0x0A and 0xBC read as 0ABCh.
    rom.Poke(0x014E, nHigh).Poke(0x014F, nLow).Poke(0x014D, nComplement);
    return rom;
}

// A stored complement and a stored global checksum that are both one more than right.
fixture::RomRecipe WrongSums(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    const std::vector<std::uint8_t> image = fixture::MakeRomImage(rom);
    unsigned nSum = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
        // The global checksum covers the whole file except its own two bytes.
        if (i != 0x014E && i != 0x014F) nSum += image[i];
    }
    nSum = (nSum + 1) & 0xFFFF;  // the complement below adds one to the sum
    // Taken while the recipe still gives the right header; the complement is calculated from it
    // and stored one too high.
    const HeaderBlock header = fixture::MakeHeader(rom);
    rom.bFixComplement = false;
    rom.bFixChecksum = false;
    rom.Poke(0x014D, static_cast<std::uint8_t>(H::CalcComplement(header.data()) + 1));
    // nSum is now the right checksum, and one more is stored. A sum of 0x12FF is written as 0x13
    // and 0x00; 0xFFFF wraps to 0x00 and 0x00 through the casts.
    rom.Poke(0x014E, static_cast<std::uint8_t>((nSum + 1) >> 8));
    rom.Poke(0x014F, static_cast<std::uint8_t>(nSum + 1));
    return rom;
}

}  // namespace

class GameboyInfosFormViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }

    void init() {
        m_messages.clear();
        // Keeps message boxes from opening, which would block the test, and records their texts.
        SetMessageBoxHook([this](QWidget*, const QString& strText) { m_messages << strText; });
    }
    void cleanup() { SetMessageBoxHook({}); }

    void startsBlank() {
        COrbiscoDoc doc;
        View view(doc);
        QCOMPARE(FieldTexts(view), QStringList(View::kFieldCount, QString()));
        QCOMPARE(TickedBoxes(view), QStringList());
    }

    void showsTheDecodedHeader_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<fixture::RomRecipe>("rom");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("boxes");

        fixture::RomRecipe mbc3;
        mbc3.strTitle = "POCKET MONSTERS";
        mbc3.nCgbFlag = 0x80;
        mbc3.nSgbFlag = 0x03;
        // 0x33 says that the maker is named by the two-character code instead, here 08.
        mbc3.nOldLicensee = 0x33;
        mbc3.szNewLicensee[0] = '0';
        mbc3.szNewLicensee[1] = '8';
        mbc3.nCartType = 0x10;
        // The size is 32 KByte shifted left by the code: 32 << 3 = 256 KByte, which is 2 MBit or
        // 16 banks of 16 KByte.
        mbc3.nRomSizeCode = 0x03;
        mbc3.nRamSizeCode = 0x02;
        mbc3.nDestination = 0x00;
        mbc3.nVersion = 0x01;
        QTest::newRow("MBC3 with timer, colour, Super Game Boy, Japanese")
            << "rom.gb" << WithSums(mbc3, 0x0A, 0xBC, 0x0A) << QStringList{"rom.gb",
                                                                           "POCKET MONSTERS",
                                                                           "1.1",
                                                                           "Capcom",
                                                                           "16",
                                                                           "2 MBit = 256 KByte",
                                                                           "MBC3",
                                                                           "0ABCh",
                                                                           "0Ah",
                                                                           "1",
                                                                           "8 KByte = 64 KBit"}
            << QStringList{"GB", "SGB", "GBC", "Japanese", "Timer", "Battery"};

        fixture::RomRecipe colourOnly;
        // The byte 0xC9 is shown as U+00C9, so titles are read as Latin-1.
        colourOnly.strTitle = "CAF\xC9";
        colourOnly.nCgbFlag = 0xC0;
        colourOnly.nOldLicensee = 0x01;
        colourOnly.nVersion = 0xFF;
        // The file name looks like markup and has to appear unchanged. 32 KByte are 256 KBit,
        // hence the quarter MBit, and the checksum 0x0005 keeps its leading zeros.
        QTest::newRow("colour only, quarter MBit, no RAM, markup in the name")
            << "<b>x<b> &amp;.gbc" << WithSums(colourOnly, 0x00, 0x05, 0xFF)
            << QStringList{"<b>x<b> &amp;.gbc",
                           "CAF\u00C9",
                           "1.255",
                           "Nintendo",
                           "2",
                           "\u00BC MBit = 32 KByte",
                           "No MBC",
                           "0005h",
                           "FFh",
                           "0",
                           "No RAM"}
            << QStringList{"GBC"};

        fixture::RomRecipe unknown;
        unknown.nSize = 0x150;  // shorter than the block: the rest reads as 0x00
        unknown.strTitle = "";
        unknown.nOldLicensee = 0x33;
        unknown.szNewLicensee[0] = 'Z';
        unknown.szNewLicensee[1] = 'Z';
        unknown.nCartType = 0xFD;
        // Neither size code is known: the ROM size text says so on both sides of the equals sign,
        // with 0 banks, while the RAM size falls back to No RAM.
        unknown.nRomSizeCode = 0x20;
        unknown.nRamSizeCode = 0x09;
        QTest::newRow("unknown codes in a short file")
            << "short.gb" << WithSums(unknown, 0xFF, 0xFF, 0x00)
            << QStringList{"short.gb", "",
                           "1.0",      "Unkown Company",
                           "0",        "Unkown ROM Size = Unkown ROM Size",
                           "No MBC",   "FFFFh",
                           "00h",      "0",
                           "No RAM"}
            << QStringList{"GB", "Bandai TAMA5", "Battery"};
    }

    void showsTheDecodedHeader() {
        QFETCH(QString, fileName);
        QFETCH(fixture::RomRecipe, rom);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, boxes);
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom(QFile::encodeName(fileName).toStdString(), rom));
        View view(doc);
        view.OnUpdate(nullptr, HINT_ROM_SELECTED);
        QCOMPARE(FieldTexts(view), texts);
        QCOMPARE(TickedBoxes(view), boxes);
        QVERIFY(m_messages.isEmpty());
    }

    void ticksTheChipBoxes_data() {
        QTest::addColumn<int>("cartType");
        QTest::addColumn<QStringList>("boxes");
        // GB appears in each row because the recipe keeps its default colour flag; the cartridge
        // type accounts for the other boxes.
        QTest::newRow("ROM only") << 0x00 << QStringList{"GB"};
        QTest::newRow("MMM01") << 0x0B << QStringList{"GB", "MMM01"};
        QTest::newRow("MBC5 with rumble") << 0x1C << QStringList{"GB", "Rumble Pak"};
        QTest::newRow("Pocket Camera") << 0xFC << QStringList{"GB", "Pocket Camera", "Battery"};
        QTest::newRow("HuC-3") << 0xFE << QStringList{"GB", "Hudson HuC-3", "Battery"};
        QTest::newRow("HuC-1") << 0xFF << QStringList{"GB", "Hudson HuC-1", "Battery"};
    }

    void ticksTheChipBoxes() {
        QFETCH(int, cartType);
        QFETCH(QStringList, boxes);
        fixture::RomRecipe rom;
        rom.nCartType = static_cast<std::uint8_t>(cartType);
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("a.gb", rom));
        View view(doc);
        view.OnUpdate(nullptr, HINT_ROM_SELECTED);
        QCOMPARE(TickedBoxes(view), boxes);
    }

    void marksTheFailedChecks_data() {
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("romSize");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<bool>("complement");
        // Only 11 to 14 mark anything. The statuses that include the logo leave all three fields
        // plain, even where the row name also mentions the checksum or the complement.
        QTest::newRow("unchecked or sound") << 10 << false << false << false;
        QTest::newRow("size") << 11 << true << false << false;
        QTest::newRow("checksum") << 12 << false << true << false;
        QTest::newRow("complement") << 13 << false << false << true;
        QTest::newRow("checksum and complement") << 14 << false << true << true;
        QTest::newRow("logo") << 15 << false << false << false;
        QTest::newRow("checksum and logo") << 16 << false << false << false;
        QTest::newRow("complement and logo") << 17 << false << false << false;
        QTest::newRow("all") << 18 << false << false << false;
        QTest::newRow("no such status") << 19 << false << false << false;
    }

    void marksTheFailedChecks() {
        QFETCH(int, hint);
        QFETCH(bool, romSize);
        QFETCH(bool, checksum);
        QFETCH(bool, complement);
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("a.gb"));
        // From a blank panel and after each earlier marking, the hint alone decides.
        for (int nEarlier : {0, 11, 14}) {
            View view(doc);
            if (nEarlier != 0) view.OnUpdate(nullptr, nEarlier);
            view.OnUpdate(nullptr, hint);
            const MarkState marks = Marks(view);
            QCOMPARE(marks.bRomSize, romSize);
            QCOMPARE(marks.bChecksum, checksum);
            QCOMPARE(marks.bComplement, complement);
            // Holds for every row, 19 included: the hint shows the ROM even when it names no
            // status.
            QCOMPARE(view.GetField(View::kFileName)->text(), QStringLiteral("a.gb"));
        }
    }

    void ignoresOtherHints() {
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("first.gb"));
        AddEntry(doc, dir.WriteRom("second.gb"));
        View view(doc);
        view.OnUpdate(nullptr, 11);
        // Changed without telling the panel, so if it acted on one of the hints below it would
        // show second.gb and drop the size mark.
        doc.m_nSelected = 1;
        // 9 and 20 lie just outside the range 10 to 19 that the marking test shows to be accepted.
        for (int nHint : {-1, 0, 9, 20, 100}) {
            view.OnUpdate(nullptr, nHint);
            QCOMPARE(view.GetField(View::kFileName)->text(), QStringLiteral("first.gb"));
            QVERIFY(Marks(view).bRomSize);
        }
    }

    void ignoresASelectionOutsideTheCatalogue() {
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("shown.gb"));
        View view(doc);
        view.OnUpdate(nullptr, 12);
        // With one entry, 1 is the first index past the end. The panel keeps its text and its
        // mark, and no message appears.
        for (int nSelected : {-1, 1, 50}) {
            doc.m_nSelected = nSelected;
            view.OnUpdate(nullptr, HINT_ROM_SELECTED);
            QCOMPARE(view.GetField(View::kFileName)->text(), QStringLiteral("shown.gb"));
            QVERIFY(Marks(view).bChecksum);
        }
        QVERIFY(m_messages.isEmpty());
    }

    void readsTheFileAfreshOnEachHint() {
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        fixture::RomRecipe before;
        before.strTitle = "BEFORE";
        const std::string strPath = dir.WriteRom("a.gb", before);
        AddEntry(doc, strPath);
        View view(doc);
        view.OnUpdate(nullptr, HINT_ROM_SELECTED);
        QCOMPARE(view.GetField(View::kInternalName)->text(), QStringLiteral("BEFORE"));
        fixture::RomRecipe after;
        after.strTitle = "AFTER";
        // The entry in the document is unchanged, so the new title can only come from reading the
        // file again.
        dir.WriteRom("a.gb", after);
        view.OnUpdate(nullptr, HINT_ROM_SELECTED);
        QCOMPARE(view.GetField(View::kInternalName)->text(), QStringLiteral("AFTER"));
    }

    void keepsThePreviousEntryWhenTheFileIsGone() {
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("kept.gb"));
        const std::string strGone = dir.WriteRom("gone.gb");
        AddEntry(doc, strGone);
        // The file is removed after it was written and its entry added, which leaves the document
        // naming a path that can't be opened.
        std::filesystem::remove(strGone);
        View view(doc);
        view.OnUpdate(nullptr, 11);
        const QStringList shown = FieldTexts(view);
        doc.m_nSelected = 1;
        // The hint would move the mark from the size to the checksum. As the read fails, neither
        // the texts nor the marks change, so the panel doesn't mix two ROMs.
        view.OnUpdate(nullptr, 12);
        QCOMPARE(m_messages, QStringList{QFile::decodeName(QByteArray::fromStdString(strGone)) +
                                         QStringLiteral(": No such file or directory")});
        QCOMPARE(FieldTexts(view), shown);
        const MarkState marks = Marks(view);
        QVERIFY(marks.bRomSize);
        QVERIFY(!marks.bChecksum);
    }

    void boxesIgnoreClicksAndKeysButAreNotGreyed() {
        fixture::RomRecipe rom;  // GB ticked, SGB clear
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("a.gb", rom));
        View view(doc);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.OnUpdate(nullptr, HINT_ROM_SELECTED);
        // One box is ticked and one is clear, so an unwanted change in either direction is caught.
        for (View::Box box : {View::kBoxGb, View::kBoxSgb}) {
            QCheckBox* pBox = view.GetBox(box);
            const bool bBefore = pBox->isChecked();
            // Catches a box that is toggled twice, which comparing isChecked() before and after
            // would not.
            QSignalSpy toggled(pBox, &QCheckBox::toggled);
            QTest::mouseClick(pBox, Qt::LeftButton, {}, pBox->rect().center());
            // Near the left edge, where the box itself is drawn; the click before it lands on the
            // middle of the widget.
            QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(2, pBox->height() / 2));
            QTest::keyClick(pBox, Qt::Key_Space);
            QCOMPARE(pBox->isChecked(), bBefore);
            QCOMPARE(toggled.count(), 0);
            QVERIFY(pBox->isEnabled());
        }
        QVERIFY(view.GetField(View::kFileName)->isReadOnly());
    }

    void aSmallPaneScrollsTheForm_data() {
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("room for everything") << QSize(900, 800) << false << false;
        QTest::newRow("too low") << QSize(900, 200) << false << true;
        QTest::newRow("too narrow") << QSize(150, 800) << true << false;
        QTest::newRow("too small both ways") << QSize(150, 200) << true << true;
    }

    void aSmallPaneScrollsTheForm() {
        QFETCH(QSize, pane);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        COrbiscoDoc doc;
        View view(doc);
        // The form never makes the pane, and so the window, larger than asked.
        QVERIFY(view.minimumSizeHint().width() <= pane.width());
        QVERIFY(view.minimumSizeHint().height() <= pane.height());
        view.resize(pane);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* pScroll = view.findChild<QScrollArea*>("FormScroll");
        QVERIFY(pScroll);
        QCOMPARE(view.size(), pane);
        QCOMPARE(pScroll->horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(pScroll->verticalScrollBar()->isVisible(), vertical);
        // Every field can be scrolled into sight, the last one included.
        for (View::Field field : {View::kFileName, View::kRamSize}) {
            QLineEdit* pField = view.GetField(field);
            pScroll->ensureWidgetVisible(pField, 0, 0);
            // The field's rectangle in viewport coordinates. Overlap is enough, since in the 150
            // pixel pane a field may be wider than the visible part.
            const QRect shown(pField->mapTo(pScroll->viewport(), QPoint(0, 0)), pField->size());
            QVERIFY2(pScroll->viewport()->rect().intersects(shown),
                     pField->objectName().toLatin1());
        }
    }

    // The whole way from a search with ROM Checks on, through a click on a row, to the panel.
    void selectedRowsOfASearchShowTheirMarks() {
        fixture::CTempDir dir;
        fixture::RomRecipe badSize;
        badSize.nSeed = 1;
        badSize.nRomSizeCode = 0x01;  // twice the file's size
        // Names starting with a, b and c fix the row order that the selections below count on.
        dir.WriteRom("a bad size.gb", badSize);
        dir.WriteRom("b wrong sums.gb", WrongSums(2));
        fixture::RomRecipe sound;
        sound.nSeed = 3;
        dir.WriteRom("c sound.gb", sound);
        // init() doesn't clear the settings in this class, so the test empties them itself, then
        // turns the checks on before the window is made.
        uitest::ClearSettings();
        WriteSetting(kKeyGbDirs, dir.Str() + "|0|");
        WriteSwitch(kKeyRomChecks, true);
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.GetDirCombo().setCurrentIndex(0);
        frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(m_messages.size(), 2);  // the two damage reports
        QCOMPARE(frame.GetPaneText(3), QStringLiteral("2 damaged ROMs"));

        // Each selection decides the marks alone, whatever was selected before.
        struct Selection {
            int nRow;
            const char* szName;
            MarkState marks;
        };
        // The rows are walked down and back up, so b wrong sums.gb is reached once after a ROM
        // with a size mark and once after an unmarked one.
        const Selection selections[] = {
            {0, "a bad size.gb", {true, false, false}}, {1, "b wrong sums.gb", {false, true, true}},
            {2, "c sound.gb", {false, false, false}},   {1, "b wrong sums.gb", {false, true, true}},
            {0, "a bad size.gb", {true, false, false}},
        };
        const View& view = frame.GetInfoView();
        for (const Selection& selection : selections) {
            frame.GetView().selectRow(selection.nRow);
            QCOMPARE(view.GetField(View::kFileName)->text(), QString::fromLatin1(selection.szName));
            const MarkState marks = Marks(view);
            QCOMPARE(marks.bRomSize, selection.marks.bRomSize);
            QCOMPARE(marks.bChecksum, selection.marks.bChecksum);
            QCOMPARE(marks.bComplement, selection.marks.bComplement);
        }
        // Selecting a damaged ROM marks it but doesn't report it again.
        QCOMPARE(m_messages.size(), 2);
    }

    // The document outlives the view here, so the view's destructor has to take it off the
    // document's list of views.
    void unregistersFromTheDocument() {
        fixture::CTempDir dir;
        COrbiscoDoc doc;
        AddEntry(doc, dir.WriteRom("a.gb"));
        { View view(doc); }
        doc.UpdateAllViews(nullptr, HINT_ROM_SELECTED);  // would reach a destroyed panel
        QVERIFY(m_messages.isEmpty());
    }

private:
    QStringList m_messages;
};

QTEST_MAIN(GameboyInfosFormViewTest)
#include "GameboyInfosFormViewTest.moc"
