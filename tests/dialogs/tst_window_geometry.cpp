/*
 * Checks FitIntoArea as a table of a frame, a free area and the expected result, all as x, y,
 * width and height. The frame is first cut to the area's size where it is larger and then moved
 * the least distance that brings it inside.
 */
#include "dialogs/window_geometry.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QTest>

using namespace tally;

class WindowGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    // A window's frame brought into a screen's free area, as a window opens or a kept place is
    // restored on a smaller screen.
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        const QRect desktop(0, 0, 1920, 1080);
        const QRect netbook(0, 0, 1024, 600);
        QTest::addRow("fits already") << QRect(100, 80, 700, 616) << desktop << QRect(100, 80, 700, 616);
        // The height drops from 616 to 600, and the top moves from -8 to 0. The left edge and
        // width already fit and stay.
        QTest::addRow("too high") << QRect(162, -8, 700, 616) << netbook << QRect(162, 0, 700, 600);
        QTest::addRow("too wide and high") << QRect(50, 50, 1400, 900) << netbook << netbook;
        // The size fits, so only the place changes: 1366 - 700 = 666 and 768 - 616 = 152.
        QTest::addRow("past the right and bottom")
            << QRect(1500, 900, 700, 616) << QRect(0, 0, 1366, 768) << QRect(666, 152, 700, 616);
        QTest::addRow("past the left and top") << QRect(-300, -50, 700, 616) << desktop << QRect(0, 0, 700, 616);
        QTest::addRow("below a top panel")
            << QRect(0, 0, 700, 616) << QRect(0, 32, 1280, 992) << QRect(0, 32, 700, 616);
        // The area need not begin at 0: the left edge is moved to 1920, the second screen's own
        // start.
        QTest::addRow("on a second screen")
            << QRect(1800, 100, 700, 1200) << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 700, 1024);
    }

    void fitIntoArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        QCOMPARE(FitIntoArea(frame, area), fitted);
    }
};

TV_TEST_MAIN(WindowGeometryTest)
#include "tst_window_geometry.moc"
