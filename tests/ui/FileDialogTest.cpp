/*
 * Checks the one function through which the program asks for files and folders, ChooseFile, with
 * the helpers that settle a save's name and type and build the filter texts. The rules for names
 * run over a table, first on SettleSaveAnswer directly and then through ChooseFile with a hook as
 * the answer. The other dialog tests open Qt's own dialog: ChooseFile blocks until it closes, so a
 * CDialogDriver made beforehand types, chooses and closes from within the dialog's event loop.
 * Types are passed and answered as indexes into the request's list.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "UiTestSupport.h"
#include "ui/FileDialog.h"

namespace {

// The order is part of the tests, which name types by index: 0 is CSV, 1 TSV and 2 JSON.
const std::vector<FileType>& ListTypes() {
    static const std::vector<FileType> s_types = {
        {QStringLiteral("CSV"), {QStringLiteral("csv")}},
        {QStringLiteral("TSV"), {QStringLiteral("tsv")}},
        {QStringLiteral("JSON"), {QStringLiteral("json")}},
    };
    return s_types;
}

// Runs answer on the file dialog once it is up, inside its own event loop.
class CDialogDriver {
public:
    explicit CDialogDriver(std::function<void(QFileDialog&)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer ticks from the start of the event loop, possibly before the dialog is up,
            // so early ticks return and leave the timer running.
            if (pDialog == nullptr || !pDialog->isVisible()) return;
            // Stopped before the answer runs, so that a tick during the answer can't start it a
            // second time.
            m_timer.stop();
            m_bRan = true;
            m_answer(*pDialog);
        });
        m_timer.start(0);
    }
    // Tests check this after ChooseFile returns; if no dialog had appeared, the checks inside the
    // answer would have been skipped without a failure.
    bool m_bRan = false;

private:
    std::function<void(QFileDialog&)> m_answer;
    // Declared after m_answer and so destroyed before it: no tick can call a function that is
    // already gone.
    QTimer m_timer;
};

// Looks the field up by the object name it has in Qt's widget dialog; the result is null if there
// is no such child.
QLineEdit* NameField(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // The hook in saveTypeFollowsTheTypedSuffix refers to that test's local variables, so it
    // mustn't outlive the test. The tests after it also need the real dialog.
    void cleanup() { SetFileDialogHook({}); }

    // A save is of the type its name's suffix names, case ignored; a name without one is
    // of the chosen type and gets its suffix; a suffix no type has leaves the chosen type.
    void saveTypeFollowsTheTypedSuffix_data() {
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<int>("nChosen");
        QTest::addColumn<QString>("strPath");
        QTest::addColumn<int>("nType");
        QTest::newRow("suffix of the chosen type") << "/o/list.tsv" << 1 << "/o/list.tsv" << 1;
        QTest::newRow("JSON typed, TSV chosen") << "/o/missing.json" << 1 << "/o/missing.json" << 2;
        // The match ignores case but the name keeps its capitals; the type moves from the chosen
        // JSON (2) to CSV (0).
        QTest::newRow("capitals") << "/o/LIST.CSV" << 2 << "/o/LIST.CSV" << 0;
        QTest::newRow("last suffix counts") << "/o/list.json.csv" << 2 << "/o/list.json.csv" << 0;
        QTest::newRow("no suffix") << "/o/list" << 2 << "/o/list.json" << 2;
        // Only the part after the last slash is searched for a suffix, so the .tsv of the folder
        // doesn't count and the name gets .csv.
        QTest::newRow("dotted folder, no suffix") << "/o.tsv/list" << 0 << "/o.tsv/list.csv" << 0;
        QTest::newRow("unknown suffix") << "/o/list.txt" << 1 << "/o/list.txt" << 1;
        // A name that ends in a dot is left as typed, without a suffix added, and keeps the chosen
        // type.
        QTest::newRow("trailing dot") << "/o/list." << 0 << "/o/list." << 0;
        // An index beyond the three types falls back to the first, which then supplies the suffix
        // as well.
        QTest::newRow("type out of range") << "/o/list" << 7 << "/o/list.csv" << 0;
    }
    void saveTypeFollowsTheTypedSuffix() {
        QFETCH(QString, strTyped);
        QFETCH(int, nChosen);
        QFETCH(QString, strPath);
        QFETCH(int, nType);
        const FileAnswer settled = SettleSaveAnswer({{strTyped}, nChosen}, ListTypes());
        QCOMPARE(settled.GetPath(), strPath);
        QCOMPARE(settled.nType, nType);
        // The one dialog function settles a hook's answer as it does the dialog's.
        SetFileDialogHook([&](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{strTyped}, nChosen});
        });
        const auto answer =
            ChooseFile(nullptr, {.kind = FileDialogKind::kSave, .types = ListTypes()});
        QVERIFY(answer.has_value());
        QCOMPARE(answer->GetPath(), strPath);
        QCOMPARE(answer->nType, nType);
    }

    void typesAreListedWithTheirPatterns() {
        QCOMPARE(MakeNameFilter(ListTypes()[0]), QStringLiteral("CSV (*.csv)"));
        QCOMPARE(MakeNameFilter(
                     {QStringLiteral("DAT files"), {QStringLiteral("dat"), QStringLiteral("xml")}}),
                 QStringLiteral("DAT files (*.dat *.xml)"));
        // A type without suffixes matches all files, so its pattern is a bare star.
        QCOMPARE(MakeNameFilter({QStringLiteral("All files"), {}}),
                 QStringLiteral("All files (*)"));
    }

    // In Qt's own dialog the type shown follows the name as it is typed, and the answer is
    // the typed name with its type.
    void dialogsTypeChoiceFollowsTheTypedName() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QStringList filters;
        CDialogDriver driver([&](QFileDialog& dialog) {
            // Taken before typing, this shows the type the request asked for, index 1; the second
            // reading shows what the typed name made of it.
            filters << dialog.selectedNameFilter();
            QLineEdit* pName = NameField(dialog);
            QVERIFY(pName != nullptr);
            QCOMPARE(pName->text(), QStringLiteral("orbisco-list.tsv"));
            pName->clear();
            // Sent as keystrokes, so the dialog sees each half-typed name on the way, such as
            // "report.js", before the suffix is complete.
            QTest::keyClicks(pName, QStringLiteral("report.json"));
            filters << dialog.selectedNameFilter();
            static_cast<QDialog&>(dialog).accept();
        });
        const auto answer = ChooseFile(nullptr, {.kind = FileDialogKind::kSave,
                                                 .strTitle = QStringLiteral("Export List"),
                                                 .strStart = out.filePath("orbisco-list.tsv"),
                                                 .types = ListTypes(),
                                                 .nType = 1});
        QVERIFY(driver.m_bRan);
        QCOMPARE(filters, (QStringList{"TSV (*.tsv)", "JSON (*.json)"}));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->GetPath(), QDir(out.path()).filePath("report.json"));
        QCOMPARE(answer->nType, 2);
    }

    // A name typed without a suffix is saved with the chosen type's, by the dialog itself, so
    // its question before replacing a file is about the file that will be written.
    void dialogGivesANameWithoutSuffixTheChosenTypes() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QString strDefault;
        CDialogDriver driver([&](QFileDialog& dialog) {
            auto* pTypes = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(pTypes != nullptr);
            // As a person picks a type: the keyboard on the type choice.
            pTypes->setFocus();
            // The request starts at JSON, index 2, so two steps up pass TSV and reach CSV at index
            // 0.
            QTest::keyClick(pTypes, Qt::Key_Up);
            QTest::keyClick(pTypes, Qt::Key_Up);
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("CSV (*.csv)"));
            strDefault = dialog.defaultSuffix();
            // "plain" has no suffix, so the dialog's default one, now csv, makes it "plain.csv";
            // the suffix of the suggested "list.json" plays no part.
            NameField(dialog)->setText(QStringLiteral("plain"));
            static_cast<QDialog&>(dialog).accept();
        });
        const auto answer = ChooseFile(nullptr, {.kind = FileDialogKind::kSave,
                                                 .strStart = out.filePath("list.json"),
                                                 .types = ListTypes(),
                                                 .nType = 2});
        QVERIFY(driver.m_bRan);
        QCOMPARE(strDefault, QStringLiteral("csv"));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->GetPath(), QDir(out.path()).filePath("plain.csv"));
        QCOMPARE(answer->nType, 0);
    }

    // Cancel is no answer, for every kind.
    void cancelAnswersNothing_data() {
        QTest::addColumn<int>("nKind");
        QTest::newRow("open") << static_cast<int>(FileDialogKind::kOpen);
        QTest::newRow("open many") << static_cast<int>(FileDialogKind::kOpenMany);
        QTest::newRow("save") << static_cast<int>(FileDialogKind::kSave);
        QTest::newRow("folder") << static_cast<int>(FileDialogKind::kFolder);
    }
    void cancelAnswersNothing() {
        QFETCH(int, nKind);
        QTemporaryDir out;
        // The initial value equals AnyFile, the mode expected for a save, so it takes the m_bRan
        // check to prove that the mode was read from a dialog.
        QFileDialog::FileMode mode{};
        CDialogDriver driver([&](QFileDialog& dialog) {
            mode = dialog.fileMode();
            dialog.reject();
        });
        const auto answer = ChooseFile(nullptr, {.kind = static_cast<FileDialogKind>(nKind),
                                                 .strStart = out.path(),
                                                 .types = ListTypes()});
        QVERIFY(driver.m_bRan);
        QVERIFY(!answer.has_value());
        // Indexed by the kind's numeric value, so the entries must stay in the order of the
        // enumerators. A save uses AnyFile because its file needn't exist yet.
        constexpr QFileDialog::FileMode kModes[] = {QFileDialog::ExistingFile,
                                                    QFileDialog::ExistingFiles,
                                                    QFileDialog::AnyFile, QFileDialog::Directory};
        QCOMPARE(mode, kModes[nKind]);
    }
};

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
