// Quitting while a search is held in a read the kernel does not answer ends the program at once:
// the read is not waited for, the kept catalogue's open transaction is not committed, and
// nothing kept before is lost. The desktop runs in a probe program of its own, since it ends
// without running down.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <string>
#include <vector>

#include "platform/RomSource.h"
#include "store/CatalogStore.h"
#include "support/RomFixture.h"
#include "support/StuckGate.h"

class QuitHeldSearchTest : public QObject {
    Q_OBJECT

private slots:
    void quitWhileASearchIsHeldEndsAtOnceAndKeepsTheCatalogue() {
        constexpr int kFiles = 4;
        fixture::CTempDir dir;
        std::vector<std::string> paths;
        for (int i = 0; i < kFiles; ++i) {
            fixture::RomRecipe rom;
            rom.nSeed = static_cast<std::uint32_t>(i + 1);
            paths.push_back(dir.WriteRom("r" + std::to_string(10 + i) + ".gb", rom));
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(ORBISCO_HELD_SEARCH_PROBE),
                    {QString::fromStdString(dir.Str()), QString::number(kFiles)});
        // The held read is never answered: a program that waited for it would not end.
        const int nBoundMillis =
            static_cast<int>(std::chrono::milliseconds(fixture::CStuckGate::kBound).count());
        QVERIFY(probe.waitForFinished(nBoundMillis));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("held\n"));

        CCatalogStore store(
            home.filePath(QStringLiteral("data/Orbisco/catalogue.sqlite3")).toStdString());
        QCOMPARE(store.GetRecordCount(), kFiles);
        for (const std::string& strPath : paths) {
            RomLocator locator;
            locator.strPath = strPath;
            QVERIFY2(store.Find(locator).has_value(), strPath.c_str());
        }
    }
};

QTEST_MAIN(QuitHeldSearchTest)
#include "QuitHeldSearchTest.moc"
