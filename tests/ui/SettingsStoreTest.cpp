// A settings store that holds garbage, cannot be read or cannot be written: the program reads
// it as it can, keeps working, and never damages what lies where its file should be.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>

#include "ui/Settings.h"

namespace {

// The seed fixes the sequence, since std::mt19937 yields the same numbers everywhere, so a row
// that fails on noise fails again with the same bytes. Each byte is the low eight bits of one
// output.
QByteArray Noise(std::size_t nSize, unsigned nSeed) {
    std::mt19937 rng(nSeed);
    QByteArray bytes(static_cast<qsizetype>(nSize), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// The kind and bytes of everything below a folder, to prove that nothing was changed.
QStringList Snapshot(const QString& strRoot) {
    // One string per item holds path, kind, permissions and contents in hex, so two lists are
    // equal only if nothing was added, removed, rewritten or given other rights. A file that
    // cannot be opened counts with empty contents.
    QStringList items;
    // Hidden entries are included so that a lock or temporary file left behind under a dot name
    // shows up too.
    QDirIterator it(strRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString strPath = it.next();
        const QFileInfo info(strPath);
        QFile file(strPath);
        const QByteArray bytes =
            info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        items << strPath + (info.isDir() ? " dir " : " file ") +
                     QString::number(info.permissions()) + " " + bytes.toHex();
    }
    // QDirIterator promises no order, so the lists are sorted before they are compared.
    items.sort();
    return items;
}

// The effective user decides what the kernel permits, and root passes permission bits that would
// stop a user.
bool IsRoot() {
    return ::geteuid() == 0;
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before each data row, not just each function, so a row never sees the store of the one
    // before.
    void init() {
        m_pDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDir->isValid());
        // Has to come before SettingsFilePath is asked, as QSettings::setPath has no effect on
        // QSettings objects that already exist.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_pDir->path());
        m_strFile = SettingsFilePath();
        m_strFolder = QFileInfo(m_strFile).path();
        // A store outside the temporary folder fails here, and the test function is then not run,
        // so no row writes to the user's real settings. The added slash keeps a sibling such as
        // /tmp/ab from matching /tmp/a.
        QVERIFY(m_strFile.startsWith(m_pDir->path() + "/"));
    }

    void cleanup() {
        // Give back what a test took away, so the folder can be removed.
        QFile::setPermissions(m_strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(m_strFile, QFile::ReadOwner | QFile::WriteOwner);
        m_pDir.reset();
    }

    void aHandWrittenConfFileIsTheStore() {
        QCOMPARE(QFileInfo(m_strFile).fileName(), QStringLiteral("Orbisco.conf"));
        QCOMPARE(QFileInfo(m_strFolder).fileName(), QStringLiteral("Orbisco"));
        QVERIFY(QDir().mkpath(m_strFolder));
        QFile file(m_strFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // %20 is how the INI format writes a space in a key, so this line is the key "GB Dirs".
        file.write("[Settings]\nGB%20Dirs=/roms|1|\nROMChecks=true\n");
        file.close();
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/roms|1|"));
        QVERIFY(ReadSwitch(kKeyRomChecks));
        WriteSwitch(kKeyDupeCheck, true);
        // Reads the file itself, so the switch must be on disk by the time WriteSwitch has
        // returned.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("DupeCheck=true"));
    }

    void garbageReadsAsWhatItHoldsAndKeepsWorking_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("gbDirs");
        QTest::addColumn<bool>("romChecks");
        QTest::addColumn<bool>("dupeCheck");
        // Without a section header the keys do not belong to Settings, so both read as absent.
        QTest::newRow("keys outside the section")
            << QByteArray("GB Dirs=/roms|1|\nROMChecks=true\n") << "" << false << false;
        // Only the exact word "true" turns a switch on; TRUE and 1 read as off.
        QTest::newRow("switches in other words")
            << QByteArray("[Settings]\nROMChecks=TRUE\nDupeCheck=1\n") << "" << false << false;
        QTest::newRow("serialised values that are no texts")
            << QByteArray(
                   "[Settings]\nROMChecks=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x7QWidget)\n"
                   "DupeCheck=@Variant(\\xff\\xff\\xff\\xff\\xff)\n"
                   "GB Dirs=@Rect(1 2 3 4)\n")
            << "" << false << false;
        QTest::newRow("a line of a megabyte")
            << QByteArray("[Settings]\nGB Dirs=") + QByteArray(1 << 20, 'x') + "|1|\n"
            << QString(1 << 20, 'x') + "|1|" << false << false;
        // The length is given because the text holds a NUL: 11 bytes of header, 15 of DupeCheck
        // and 18 of GB Dirs make 44. Without it the array would end at the NUL, after 38.
        QTest::newRow("bytes that are not UTF-8 and a NUL")
            << QByteArray("[Settings]\nDupeCheck=true\nGB Dirs=/r\xff\xfe\0m|0|\n", 44) << "*"
            << false << true;
        for (unsigned nSeed = 1; nSeed <= 3; ++nSeed) {
            QTest::newRow(qPrintable(QString("noise %1").arg(nSeed)))
                << Noise(4096, nSeed) << "*" << false << false;
        }
        // The damage follows the switch, which must still be read as true.
        QTest::newRow("noise after a good section")
            << QByteArray("[Settings]\nROMChecks=true\n") + Noise(4096, 9) << "*" << true << false;
    }

    // "*" in gbDirs: whatever the garbage gives, as long as it is text.
    void garbageReadsAsWhatItHoldsAndKeepsWorking() {
        QFETCH(QByteArray, content);
        QFETCH(QString, gbDirs);
        QFETCH(bool, romChecks);
        QFETCH(bool, dupeCheck);
        QVERIFY(QDir().mkpath(m_strFolder));
        QFile file(m_strFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Read even where the row expects "*", since the call has to return whatever the bytes
        // are.
        const std::string strDirs = ReadSetting(kKeyGbDirs);
        if (gbDirs != "*") QCOMPARE(QString::fromStdString(strDirs), gbDirs);
        QCOMPARE(ReadSwitch(kKeyRomChecks), romChecks);
        QCOMPARE(ReadSwitch(kKeyDupeCheck), dupeCheck);

        // The store goes on working: what is written reads back, now and in a later run.
        WriteSwitch(kKeyRomChecks, !romChecks);
        WriteSetting(kKeyGbDirs, "/roms|1|");
        // The opposite of what was read is written, so a write that did nothing cannot pass.
        QCOMPARE(ReadSwitch(kKeyRomChecks), !romChecks);
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/roms|1|"));
        // Opened by path and asked for raw keys, which goes round the helpers and pins the
        // section, the key names and the words "true" and "false" in the store.
        QSettings later(m_strFile, QSettings::IniFormat);
        QCOMPARE(later.value("Settings/ROMChecks").toString(), romChecks ? "false" : "true");
        QCOMPARE(later.value("Settings/GB Dirs").toString(), QString("/roms|1|"));
    }

    // Folder names are bytes; a directory whose name is not UTF-8 must be found again.
    void valuesThatAreNotUtf8ComeBackUnchanged_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("UTF-8") << QByteArray("/roms/caf\xC3\xA9|1|/ok|0|");
        // E9 opens a three-byte sequence in UTF-8 but a bar follows it; a plain conversion to
        // QString would put a replacement character there and lose the byte.
        QTest::newRow("Latin-1 bytes") << QByteArray("/roms/caf\xE9|1|/ok|0|");
        QTest::newRow("a broken sequence") << QByteArray("/r\xFF\xFE\xC3|0|");
    }

    void valuesThatAreNotUtf8ComeBackUnchanged() {
        QFETCH(QByteArray, value);
        WriteSetting(kKeyGbDirs, value.toStdString());
        QCOMPARE(QByteArray::fromStdString(ReadSetting(kKeyGbDirs)), value);
        // Writing another key makes the store save again, and the odd bytes must survive that as
        // well.
        WriteSwitch(kKeyRomChecks, true);
        QCOMPARE(QByteArray::fromStdString(ReadSetting(kKeyGbDirs)), value);
        QVERIFY(ReadSwitch(kKeyRomChecks));
    }

    void unusableStoreReadsEmptyAndIsLeftAlone_data() {
        QTest::addColumn<QString>("how");
        // True for rows that rest on permission bits, which mean nothing to root.
        QTest::addColumn<bool>("needsUser");
        QTest::newRow("the file is a folder") << "file-is-folder" << false;
        QTest::newRow("the folder is a file") << "folder-is-file" << false;
        QTest::newRow("the file may not be read") << "file-unreadable" << true;
        QTest::newRow("the file may not be written") << "file-read-only" << true;
        QTest::newRow("the folder may not be written") << "folder-read-only" << true;
    }

    void unusableStoreReadsEmptyAndIsLeftAlone() {
        QFETCH(QString, how);
        QFETCH(bool, needsUser);
        if (needsUser && IsRoot()) {
            QSKIP(
                "root reads and writes whatever the permissions say; run this test as a "
                "user (e.g. setpriv --reuid=nobody --regid=nogroup --clear-groups)");
        }
        const QByteArray stored("[Settings]\nROMChecks=true\nGB Dirs=/roms|0|\n");
        QVERIFY(QDir().mkpath(m_pDir->path()));
        if (how == "folder-is-file") {
            QFile file(m_strFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a file of the user's, where the settings folder should be");
        } else {
            QVERIFY(QDir().mkpath(m_strFolder));
            if (how == "file-is-folder") {
                QVERIFY(QDir().mkpath(m_strFile));
            } else {
                QFile file(m_strFile);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(stored);
            }
        }
        if (how == "file-unreadable") QVERIFY(QFile::setPermissions(m_strFile, {}));
        if (how == "file-read-only") QVERIFY(QFile::setPermissions(m_strFile, QFile::ReadOwner));
        // The file is locked along with its folder, because a read-only folder stops creating and
        // renaming but not writing into an existing file. In the row before, the folder stays
        // writable, so replacing the file by a rename would be possible and the snapshot would
        // show it.
        if (how == "folder-read-only") {
            QVERIFY(QFile::setPermissions(m_strFolder, QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(QFile::setPermissions(m_strFile, QFile::ReadOwner));
        }
        // Taken after the permissions are set, so they are part of what must stay, and before the
        // first read, so reading may change nothing either.
        const QStringList before = Snapshot(m_pDir->path());

        // What can be read is read; a store that cannot be read reads as an empty one.
        const bool bReadable = how == "file-read-only" || how == "folder-read-only";
        // The stored file has ROMChecks on, so true proves it was read, while DupeCheck is not in
        // it and is off in all rows.
        QCOMPARE(ReadSwitch(kKeyRomChecks), bReadable);
        QCOMPARE(ReadSetting(kKeyGbDirs), bReadable ? std::string("/roms|0|") : std::string());
        QCOMPARE(ReadSwitch(kKeyDupeCheck), false);

        // Neither write reports anything here; the snapshot afterwards shows that they left the
        // tree as it was.
        WriteSwitch(kKeyDupeCheck, true);
        WriteSetting(kKeyGbDirs, "/other|1|");
        QCOMPARE(Snapshot(m_pDir->path()), before);
    }

private:
    // Owns the folder that both paths below lie in; init sets all three afresh.
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString m_strFolder;
    QString m_strFile;
};

QTEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
