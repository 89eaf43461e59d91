// A settings file grown or edited without bound (more ROM directories and DATs than anyone
// keeps, a path far longer than PATH_MAX) starts the program with the lists cut to their bounds,
// and one message for each list naming the setting and what was left out.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestSupport.h"
#include "catalog/GbDirs.h"
#include "ui/LayoutSettings.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoApp.h"
#include "ui/Settings.h"

namespace {

// Dirs(2) gives "/roms/0000000|0|/roms/0000001|0|". Each entry ends with its own bar, so another
// run of entries can be joined directly in front or behind.
QString Dirs(int nCount) {
    QString strValue;
    for (int n = 0; n < nCount; ++n)
        strValue += QStringLiteral("/roms/%1|0|").arg(n, 7, 10, QLatin1Char('0'));
    return strValue;
}

// The paths are separated by line breaks with none at the end, so a caller that appends another
// path must add the break first. A count of 0 gives an empty string.
QString Dats(int nCount) {
    QStringList paths;
    for (int n = 0; n < nCount; ++n)
        paths << QStringLiteral("/absent/%1.dat").arg(n, 7, 10, QLatin1Char('0'));
    return paths.join(QLatin1Char('\n'));
}

}  // namespace

class SettingsBoundsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, and nothing clears the settings between the tests here, so each test stores the
    // values it depends on, including the empty ones.
    void initTestCase() { uitest::IsolateSettings(); }

    void listsBeyondTheirBoundsAreCutAndSaidOnce() {
        const int nMax = static_cast<int>(kMaxSettingEntries);
        const QString strHuge = QStringLiteral("/") + QString(100000, QLatin1Char('x'));
        // The overlong path comes first but takes no place among the 4096: the combo box starts at
        // /roms/0000000, and of the 4101 short entries 5 are left out.
        uitest::StoreValue(kKeyGbDirs, strHuge + QStringLiteral("|1|") + Dirs(nMax + 5));
        // Here the overlong path comes last, after 4098 short ones. It is still counted as too
        // long and not as an entry past the bound, which gives 1 and 2 in the message.
        uitest::StoreValue(kKeyDatFiles, Dats(nMax + 2) + QLatin1Char('\n') + strHuge);
        uitest::CMessageRecorder recorder;
        {
            // The inner scope ends this run of the program before the second one starts. The
            // recorder lives outside it, so the messages can be read afterwards.
            COrbiscoApp app;
            QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
            QComboBox& combo = app.GetMainFrame()->GetDirCombo();
            QCOMPARE(combo.count(), nMax);
            QCOMPARE(combo.itemText(0), QStringLiteral("/roms/0000000"));
            QCOMPARE(combo.itemText(nMax - 1),
                     QStringLiteral("/roms/%1").arg(nMax - 1, 7, 10, QLatin1Char('0')));
            // Two messages are about the cut lists and the third about DATs that could not be
            // loaded. The wait lets the event loop deliver what is not there yet when InitInstance
            // returns.
            QTRY_COMPARE(recorder.m_messages.size(), 3);
        }
        QCOMPARE(recorder.m_messages[0],
                 QStringLiteral("The setting GB Dirs holds more than is read: 1 entry longer than "
                                "4096 bytes and 5 entries after the first 4096 were left out."));
        QCOMPARE(
            recorder.m_messages[1],
            QStringLiteral("The setting DAT Files holds more than is read: 1 entry longer than "
                           "4096 bytes and 2 entries after the first 4096 were left out."));
        // The DATs read are the first 4096, each told as not there.
        const QStringList notLoaded = recorder.m_messages[2].split(QLatin1Char('\n'));
        // One line for each of the 4096 DATs plus one more. The last names /absent/0004095.dat,
        // which shows that the cut keeps the front of the list.
        QCOMPARE(notLoaded.size(), nMax + 1);
        QCOMPARE(notLoaded.back(), QStringLiteral("/absent/%1.dat: No such file or directory")
                                       .arg(nMax - 1, 7, 10, QLatin1Char('0')));

        // Within bounds, nothing is said.
        recorder.m_messages.clear();
        // Exactly 4096 entries, so the bound itself is still allowed. The DAT list is emptied
        // because absent files would bring a message of their own.
        uitest::StoreValue(kKeyGbDirs, Dirs(nMax));
        uitest::StoreValue(kKeyDatFiles, QString());
        {
            COrbiscoApp app;
            QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
            QCOMPARE(app.GetMainFrame()->GetDirCombo().count(), nMax);
            // There is no message to wait for, so pending events are run once to let an unwanted
            // one appear before the check.
            QCoreApplication::processEvents();
        }
        QCOMPARE(recorder.m_messages, QStringList());
    }

    void aOneGamePreferenceListBeyondItsBoundIsCutAndSaid() {
        QTemporaryDir dir;
        const QString strDat = dir.filePath(QStringLiteral("set.dat"));
        QFile dat(strDat);
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write(
            "clrmamepro ( name \"Set\" )\ngame ( name \"A (USA)\" rom ( name \"a.gb\" "
            "size 32768 crc 12345678 ) )\n");
        // Closing writes out buffered data, so the program finds the whole DAT when it starts.
        dat.close();
        uitest::StoreValue(kKeyGbDirs, QString());
        uitest::StoreValue(kKeyDatFiles, strDat);
        uitest::StoreValue(kKeyOneGame, QStringLiteral("true"));
        QStringList regions;
        // Makes 4099 regions, R0 to R4098, so 3 lie past the bound.
        for (int n = 0; n < static_cast<int>(kMaxSettingEntries) + 3; ++n)
            regions << QStringLiteral("R%1").arg(n);
        uitest::StoreValue(kKeyPreferRegion, regions.join(QLatin1Char(',')));
        uitest::CMessageRecorder recorder;
        {
            COrbiscoApp app;
            QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
            QCoreApplication::processEvents();
        }
        // The comparison is with the whole list, so a complaint about the DAT or a second message
        // about the regions would fail it too.
        QCOMPARE(recorder.m_messages,
                 QStringList{QStringLiteral("The setting PreferRegion holds more than is read: 3 "
                                            "entries after the first 4096 were left out.")});
        // Puts back the values that would otherwise carry over into later tests.
        uitest::StoreValue(kKeyOneGame, QStringLiteral("false"));
        uitest::StoreValue(kKeyDatFiles, QString());
    }

    // Unlike the lists, a single value is not shortened: a folder path of 4096 bytes comes back
    // whole and one of 4097 comes back empty, since a path cut short would name another folder.
    void aLayoutValueLongerThanAnyIsReadAsNothing() {
        const qsizetype nMax = static_cast<qsizetype>(kMaxSettingEntryBytes);
        for (const qsizetype nLength : {nMax, nMax + 1}) {
            // The slash counts towards the length, hence nLength - 1 letters. All characters are
            // ASCII, so characters and bytes are equal in number.
            const QString strFolder = QStringLiteral("/") + QString(nLength - 1, QLatin1Char('f'));
            WriteLayoutValue(kLayoutLastFolder, strFolder);
            QCOMPARE(ReadLayoutValue(kLayoutLastFolder), nLength <= nMax ? strFolder : QString());
        }
    }
};

// Creates the QApplication first, and each COrbiscoApp in the tests then comes and goes while it
// exists. The exit code is the one from qExec, which is nonzero when a test fails.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SettingsBoundsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsBoundsTest.moc"
