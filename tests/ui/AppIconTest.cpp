#include <QIcon>
#include <QImage>
#include <QTest>

#include "ui/ToolbarImages.h"

// The window's icon is the one the desktop's menu shows: the drawn small forms and, from 48
// pixels up, the renderings of the SVG icon built into the program.
class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    void holdsTheDrawnAndTheRenderedSizes() {
        const QList<QSize> sizes = MakeAppIcon().availableSizes();
        for (const int nSize : {16, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(nSize, nSize)), qPrintable(QString::number(nSize)));
        }
    }

    void largeFormIsTheYellowQuestionMarkOutlinedInBlack() {
        const QImage image = MakeAppIcon().pixmap(256, 256).toImage();
        QCOMPARE(image.size(), QSize(256, 256));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(255, 255).alpha(), 0);
        // The middle of the stem, and its outline a few pixels to the left.
        const QColor stem = image.pixelColor(128, 160);
        QVERIFY2(stem.red() > 200 && stem.green() > 200 && stem.blue() < 80,
                 qPrintable(stem.name(QColor::HexArgb)));
        const QColor outline = image.pixelColor(106, 160);
        QVERIFY2(outline.alpha() == 255 && outline.red() < 60 && outline.green() < 60,
                 qPrintable(outline.name(QColor::HexArgb)));
    }
};

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
