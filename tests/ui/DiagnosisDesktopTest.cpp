// The header diagnosis in the desktop program: the Options switch and its setting, the two
// columns, the row mark of a ROM no console boots, the finding choice and the info panel's
// Diagnosis group, over ROMs the test writes itself.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "DesktopTestSupport.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/ListExport.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

using uitest::ColumnTexts;
using uitest::FindColumn;
using uitest::Search;

QString Q(const std::string& strText) {
    return QString::fromStdString(strText);
}

// A sound ROM, one with a wrong header checksum, a Color ROM named .gb and a TPP1.
struct Collection {
    fixture::CTempDir dir;
    std::string strRoms;

    Collection() {
        dir.WriteRom("roms/a-sound.gb", {});
        fixture::RomRecipe header;
        header.nSeed = 2;
        header.bFixComplement = false;
        header.Poke(0x014D, 0x5A);
        dir.WriteRom("roms/b-header.gb", header);
        fixture::RomRecipe color;
        color.nSeed = 3;
        color.nCgbFlag = 0xC0;
        dir.WriteRom("roms/c-color.gb", color);
        fixture::RomRecipe tpp1;
        tpp1.nSeed = 4;
        tpp1.nCartType = 0xBC;
        tpp1.nRamSizeCode = 0xC1;
        tpp1.nDestination = 0x65;
        dir.WriteRom("roms/d-tpp1.gb", tpp1);
        strRoms = dir.Str() + "/roms";
    }
};

}  // namespace

class DiagnosisDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }

    void offEveryWindowIsAsBefore() {
        const Collection c;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QVERIFY(!frame.GetAction(ID_OPTIONS_DIAGNOSE)->isChecked());
        Search(frame, c.strRoms);
        const CRomTableModel& model = frame.GetView().GetModel();
        QCOMPARE(static_cast<std::size_t>(model.columnCount()),
                 SelectColumns(kColumns, kToList, kNoFeatures).size());
        QCOMPARE(FindColumn(model, "Findings"), -1);
        QVERIFY(!frame.GetToolBar().m_pFindingAction->isVisible());
        QVERIFY(frame.GetInfoView().GetDiagnosisGroup()->isHidden());
        // No mark: the checks are off, and the header checksum is a diagnosis of its own.
        QVERIFY(model.data(model.index(1, 0), Qt::DecorationRole).isNull());
        QVERIFY(!uitest::HasStoredValue(kKeyDiagnose));
    }

    void theSwitchAddsTheColumnsTheMarkAndThePanel() {
        const Collection c;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        COrbiscoView& view = frame.GetView();
        CRomTableModel& model = view.GetModel();
        QAbstractItemModelTester tester(&model);
        frame.GetAction(ID_OPTIONS_DIAGNOSE)->trigger();
        QVERIFY(frame.GetAction(ID_OPTIONS_DIAGNOSE)->isChecked());
        QCOMPARE(uitest::StoredValue(kKeyDiagnose), QStringLiteral("true"));
        Search(frame, c.strRoms);

        const int nFindings = FindColumn(model, "Findings");
        const int nToday = FindColumn(model, "Cartridge (Today)");
        QVERIFY(nFindings >= 0 && nToday >= 0);
        // Findings shows at start; today's name waits in the column chooser.
        QVERIFY(view.horizontalHeader()->sectionSize(nFindings) > 0);
        QCOMPARE(view.horizontalHeader()->sectionSize(nToday), 0);
        QCOMPARE(ColumnTexts(model, nFindings),
                 (QStringList{"", "header-checksum", "ext-gb-for-cgb", "tpp1"}));
        QCOMPARE(ColumnTexts(model, nToday),
                 (QStringList{"ROM ONLY", "ROM ONLY", "ROM ONLY", "TPP1"}));
        // The ROM no console boots carries the damage mark, and its tooltip says why.
        QVERIFY(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
        QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isNull());
        QVERIFY(model.data(model.index(2, 0), Qt::DecorationRole).isNull());
        QVERIFY(model.data(model.index(1, 0), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Findings: header-checksum")));

        // The panel states each finding with its evidence.
        const CGameboyInfosFormView& info = frame.GetInfoView();
        QVERIFY(!info.GetDiagnosisGroup()->isHidden());
        view.selectRow(2);
        QCOMPARE(info.GetCartridgeTodayField()->text(), QStringLiteral("ROM ONLY"));
        QCOMPARE(info.GetFindingsText()->toPlainText(),
                 QStringLiteral("Made for the Game Boy Color: frontends that sort by extension "
                                "put it with the wrong system: the name is \"c-color.gb\" and "
                                "0143h = C0h."));
        QVERIFY(info.GetFindingsText()->isReadOnly());
        view.selectRow(0);
        QCOMPARE(info.GetFindingsText()->toPlainText(), QStringLiteral("No findings."));
        view.selectRow(3);
        QCOMPARE(info.GetCartridgeTodayField()->text(), QStringLiteral("TPP1"));

        // Off again: the list is the plain catalogue's, the panel without its group.
        frame.GetAction(ID_OPTIONS_DIAGNOSE)->trigger();
        QCOMPARE(FindColumn(model, "Findings"), -1);
        QVERIFY(info.GetDiagnosisGroup()->isHidden());
        QCOMPARE(uitest::StoredValue(kKeyDiagnose), QStringLiteral("false"));
    }

    // File, Export List... writes what orbisco-cli --diagnose writes for the shown rows.
    void exportCarriesTheDiagnosisWhileItIsOn() {
        const Collection c;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        COrbiscoView& view = frame.GetView();
        const ExportFormat& tsv = GetExportFormats()[1];
        QCOMPARE(QString::fromLatin1(tsv.szSuffix), QStringLiteral("tsv"));
        const auto exported = [&] {
            const QString strPath = Q(c.dir.Str() + "/list.tsv");
            QString strError;
            const bool bWritten = ExportList(strPath, tsv, view.GetSearch(), view.GetModel(),
                                             view.GetFindings(), nullptr, strError);
            QFile file(strPath);
            return bWritten && file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))
                       : QStringList();
        };
        QVERIFY(!exported().value(0).contains(QStringLiteral("Findings")));
        frame.GetAction(ID_OPTIONS_DIAGNOSE)->trigger();
        view.OnSearch();
        const QStringList lines = exported();
        QVERIFY(lines.value(0).endsWith(QStringLiteral("\tCartridge (Today)\tFindings")));
        QVERIFY(lines.value(2).endsWith(QStringLiteral("\tROM ONLY\theader-checksum")));
        QVERIFY(lines.value(4).endsWith(QStringLiteral("\tTPP1\ttpp1")));
    }

    void theStoredSwitchIsOnAtStart() {
        uitest::StoreValue(kKeyDiagnose, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QVERIFY(frame.GetAction(ID_OPTIONS_DIAGNOSE)->isChecked());
        QVERIFY(frame.GetToolBar().m_pFindingAction->isVisible());
        QVERIFY(FindColumn(frame.GetView().GetModel(), "Findings") >= 0);
    }

    // The finding choice lists the findings that occur with their counts, which follow the
    // searches, and narrows the list to the rows with one finding.
    void findingChoiceShowsThoseRows() {
        const Collection c;
        uitest::StoreValue(kKeyDiagnose, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QComboBox* pChoice = frame.GetToolBar().m_pFindingCombo;
        const auto items = [&] {
            QStringList texts;
            for (int i = 0; i < pChoice->count(); ++i) texts << pChoice->itemText(i);
            return texts;
        };
        QCOMPARE(items(), QStringList{"All Findings"});
        Search(frame, c.strRoms);
        CRomTableModel& model = frame.GetView().GetModel();
        QAbstractItemModelTester tester(&model);
        QCOMPARE(items(), (QStringList{"All Findings", "header-checksum (1)", "ext-gb-for-cgb (1)",
                                       "tpp1 (1)"}));
        const auto names = [&] { return ColumnTexts(model, FindColumn(model, "File Name")); };
        const auto choose = [&](Finding finding) {
            const int nIndex =
                pChoice->findData(static_cast<int>(finding) + 1, CMainToolBar::kFindingChoiceRole);
            QVERIFY(nIndex > 0);
            pChoice->setCurrentIndex(nIndex);
        };
        choose(Finding::kHeaderChecksum);
        QCOMPARE(names(), (QStringList{"b-header.gb"}));

        // A second search counts afresh; the choice stays, with the rows it has now.
        fixture::RomRecipe header;
        header.nSeed = 5;
        header.bFixComplement = false;
        header.Poke(0x014D, 0x5B);
        c.dir.WriteRom("roms/e-header.gb", header);
        frame.GetView().OnSearch();
        QCOMPARE(items(), (QStringList{"All Findings", "header-checksum (2)", "ext-gb-for-cgb (1)",
                                       "tpp1 (1)"}));
        QCOMPARE(names(), (QStringList{"b-header.gb", "e-header.gb"}));
        c.dir.WriteRom("sound/a-sound.gb", {});
        Search(frame, c.dir.Str() + "/sound");
        QCOMPARE(items(), (QStringList{"All Findings", "header-checksum (0)"}));
        QCOMPARE(pChoice->currentIndex(), 1);
        QCOMPARE(names(), QStringList());
        pChoice->setCurrentIndex(0);
        QCOMPARE(names(), (QStringList{"a-sound.gb"}));

        // Turning the switch off chooses every finding again.
        Search(frame, c.strRoms);
        choose(Finding::kTpp1);
        QCOMPARE(names(), (QStringList{"d-tpp1.gb"}));
        frame.GetAction(ID_OPTIONS_DIAGNOSE)->trigger();
        QCOMPARE(pChoice->currentIndex(), 0);
        QCOMPARE(names().size(), 5);
    }
};

QTEST_MAIN(DiagnosisDesktopTest)
#include "DiagnosisDesktopTest.moc"
