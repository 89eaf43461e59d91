#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../store/StoreFixture.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "store/CatalogProbe.h"
#include "store/CatalogStore.h"
#include "support/RomFixture.h"
#include "ui/KeptCatalogue.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

// Catalogue files the desktop must leave alone: one a user cannot write, one from a newer
// Orbisco. Each is told in one box, the search lists what it lists without a catalogue, and
// the file keeps its bytes and its date, with nothing written beside it.
namespace {

fixture::RomRecipe Rom(std::uint32_t nSeed, std::string strTitle) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    return rom;
}

// Every text of every row, as the list shows them.
QStringList ListedRows(COrbiscoView& view) {
    QStringList rows;
    CRomTableModel& model = view.GetModel();
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
        QStringList cells;
        for (int nColumn = 0; nColumn < model.columnCount(); ++nColumn) {
            cells << model.data(model.index(nRow, nColumn)).toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

struct SearchSeen {
    QStringList rows;
    QStringList messages;
};

// A main window over the folder searches it once.
SearchSeen Search(const std::string& strDir) {
    uitest::StoreValue(kKeyGbDirs, QString::fromStdString(strDir) + QStringLiteral("|0|"));
    COrbiscoDoc doc;
    CMainFrame frame(doc);
    frame.GetDirCombo().setCurrentIndex(0);
    uitest::CMessageRecorder recorder;
    frame.GetAction(ID_SEARCH)->trigger();
    return {ListedRows(frame.GetView()), recorder.m_messages};
}

struct FileState {
    std::vector<std::uint8_t> bytes;
    std::int64_t nMtimeNs = 0;
    QStringList siblings;  // everything in the file's folder
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const QString& strPath) {
    struct stat st {};
    ::stat(strPath.toLocal8Bit().constData(), &st);
    FileState state;
    state.bytes = storefix::ReadAll(strPath.toStdString());
    state.nMtimeNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    state.siblings = QDir(QFileInfo(strPath).path()).entryList(QDir::Files | QDir::Hidden);
    return state;
}

bool Sql(const QString& strPath, const QByteArray& sql) {
    sqlite3* pDb = nullptr;
    bool bDone = sqlite3_open(strPath.toLocal8Bit().constData(), &pDb) == SQLITE_OK;
    bDone = bDone && sqlite3_exec(pDb, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(pDb);
    return bDone;
}

}  // namespace

class UnusableCatalogueTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<fixture::CTempDir> m_pRoms;
    SearchSeen m_without;

    // The search with the catalogue on: as without it, with one box that names the file
    // and the problem, and the file as it was.
    void CheckSearchLeavesItAlone(const QString& strProblem) {
        const QString strPath = CatalogueFilePath();
        const FileState before = StateOf(strPath);
        uitest::StoreValue(kKeyKeepCatalogue, QStringLiteral("true"));
        const SearchSeen seen = Search(m_pRoms->Str());
        QCOMPARE(seen.rows, m_without.rows);
        QCOMPARE(seen.messages.size(), m_without.messages.size() + 1);
        const QString& strBox = seen.messages.last();
        QVERIFY2(strBox.contains(strPath) && strBox.contains(strProblem) &&
                     strBox.endsWith(QStringLiteral("This search runs without it.")),
                 qPrintable(strBox));
        QVERIFY(StateOf(strPath) == before);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           m_home.filePath(QStringLiteral("config")));
        m_pRoms = std::make_unique<fixture::CTempDir>();
        m_pRoms->WriteRom("a.gb", Rom(1, "ALPHA"));
        fixture::RomRecipe bad = Rom(2, "BRAVO");
        bad.bFixChecksum = false;
        m_pRoms->WriteRom("b.gb", bad);
    }
    void init() {
        uitest::ClearSettings();
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
        m_without = Search(m_pRoms->Str());
        QCOMPARE(m_without.rows.size(), 2);
        QCOMPARE(m_without.messages.size(), 1);  // the damaged ROM's
        QVERIFY(MakeCatalogueFolder(CatalogueFilePath()));
    }

    // A catalogue kept earlier whose file and folder the user may no longer write.
    void readOnlyCatalogue() {
        const QString strPath = CatalogueFilePath();
        {
            CCatalogStore store(strPath.toStdString());
            store.Write({}, {});
        }
        const QString strFolder = QFileInfo(strPath).path();
        QVERIFY(QFile::setPermissions(strPath, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::ExeOwner));
        CheckSearchLeavesItAlone(QStringLiteral("it cannot be written"));
        QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner);
    }

    // One a later Orbisco wrote, in the journal mode ours uses.
    void newerSchemaCatalogue() {
        const QString strPath = CatalogueFilePath();
        QVERIFY(Sql(strPath,
                    QByteArray("PRAGMA journal_mode = WAL; CREATE TABLE rom (id INTEGER PRIMARY "
                               "KEY, later BLOB); INSERT INTO rom (later) VALUES (x'01'); PRAGMA "
                               "user_version = ") +
                        QByteArray::number(CCatalogStore::kSchemaVersion + 1) +
                        "; PRAGMA application_id = " +
                        QByteArray::number(CCatalogProbe::kApplicationId)));
        CheckSearchLeavesItAlone(QStringLiteral("it was written by a newer version of Orbisco"));
    }
};

int main(int argc, char** argv) {
    // Root may write any file: the test gives that up first, as a user's own program has no
    // such right. Nothing of the test's exists yet, so all it makes is the user's.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::perror("giving up root");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    UnusableCatalogueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UnusableCatalogueTest.moc"
