/*
 * Drives the print preview window through its own widgets and checks its layout, its paging by
 * button and wheel, and the image it shows. Pages makes plain coloured bitmaps, so comparing the
 * shown image with a list entry tells which page is up, while Wheel sends a made-up wheel event
 * straight to the page image. One test feeds laid-out drawings instead and uses CellsApart to
 * compare the result with separately painted pages. The form takes a pointer to a page list, so a
 * list is declared before its form and outlives it.
 */
#include "printing/page_renderer.h"
#include "printing/print_preview_form.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

using namespace tally;

namespace {

// The four colours repeat, so pages 0 to 3 differ but page 4 is red like page 0. With five pages
// the image alone cannot tell those two apart, and PageIndex has to be checked as well.
PageList Pages(int count)
{
    PageList pages;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < count; ++i) {
        QImage page(100, 200, QImage::Format_RGB32);
        page.fill(colours[i % 4]);
        pages.push_back(page);
    }
    return pages;
}

// Cells of two images of one size where one shows something and the other nothing.
int CellsApart(const QImage &a, const QImage &b, int cell)
{
    const QImage one = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage other = b.convertToFormat(QImage::Format_Grayscale8);
    // Sums the darkness of a cell, 0 for white and 255 for black per pixel. With 8-pixel cells the
    // limit is 8 * 64 = 512: two black pixels (510) still count as empty, three (765) as marked.
    const auto marked = [cell](const QImage &image, int left, int top) {
        int sum = 0;
        for (int y = top; y < top + cell; ++y)
            for (int x = left; x < left + cell; ++x)
                sum += 255 - image.constScanLine(y)[x];
        return sum > 8 * cell * cell; // darker than a light grey on average
    };
    int apart = 0;
    // Steps over whole cells; a strip narrower than a cell at the right or bottom edge is left
    // out. The count can therefore be set against (width / 8) * (height / 8). Both images must
    // have the same size, since the loop bounds come from the first.
    for (int top = 0; top + cell <= one.height(); top += cell) {
        for (int left = 0; left + cell <= one.width(); left += cell)
            apart += marked(one, left, top) != marked(other, left, top) ? 1 : 0;
    }
    return apart;
}

// Sends a vertical turn at the middle of the target and returns whether the event came back
// accepted. A delta of 120 is one notch, negative toward the user. sendEvent delivers at once, so
// PageIndex can be read right after the call.
bool Wheel(QWidget *target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

class PreviewFormTest : public QObject
{
    Q_OBJECT
private slots:
    void layoutAtTheDesignSize()
    {
        const PageList pages = Pages(1);
        TPrintPreviewForm form(596, 512, &pages);
        QCOMPARE(form.windowTitle(), QString("Print Preview"));
        QCOMPARE(form.size(), QSize(596, 512));
        // The numbers follow from the 596 × 512 client size: half the width is 298, less 10 gives
        // buttons 288 wide, and the second starts at 298 + 5 = 303. The image gets 596 - 10 = 586
        // by 512 - 60 = 452.
        QCOMPARE(form.BackBtn->geometry(), QRect(5, 5, 288, 35));
        QCOMPARE(form.ForwardBtn->geometry(), QRect(303, 5, 288, 35));
        QCOMPARE(form.PageImage->geometry(), QRect(5, 50, 586, 452));
        QCOMPARE(form.BackBtn->text(), QString("Back"));
        QCOMPARE(form.ForwardBtn->text(), QString("Forward"));
        QCOMPARE(form.BackBtn->nextInFocusChain(), form.ForwardBtn);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are whole pixels, so halving an odd size or an odd gap can put them one pixel
        // apart.
        QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(form.geometry().center().y() - screen.center().y()) <= 1);
    }

    void resizeKeepsHalvesAndMargins_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("wider") << QSize(900, 700);
        // Halving rounds down: 401 / 2 is 200, so the buttons are 190 wide and the second ends at
        // 205 + 190 = 395. The odd pixel goes to the right margin, which is 6 instead of 5.
        QTest::addRow("odd width") << QSize(401, 300);
        QTest::addRow("narrower") << QSize(300, 200);
    }
    void resizeKeepsHalvesAndMargins()
    {
        QFETCH(QSize, size);
        const PageList pages = Pages(1);
        TPrintPreviewForm form(596, 512, &pages);
        form.show();
        form.resize(size);
        // The window system may apply the new size later, so this polls. The geometry checks below
        // rely on the size having arrived.
        QTRY_COMPARE(form.size(), size);
        const int w = size.width();
        QCOMPARE(form.BackBtn->geometry(), QRect(5, 5, w / 2 - 10, 35));
        QCOMPARE(form.ForwardBtn->geometry(), QRect(w / 2 + 5, 5, w / 2 - 10, 35));
        QCOMPARE(form.PageImage->geometry(), QRect(5, 50, w - 10, size.height() - 60));
    }

    void pageIsScaledProportionallyAndCentred()
    {
        const PageList pages = Pages(1);
        TPrintPreviewForm form(596, 512, &pages);
        // A 100 × 200 page in a 586 × 452 area: 226 × 452, centred across.
        QCOMPARE(form.PageImage->imageArea(), QRect((586 - 226) / 2, 0, 226, 452));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage shown = form.PageImage->grab().toImage();
        // (293, 226) is the middle of the image area. The page starts at x = 180, so x = 10 lies
        // in the margin beside it and must show the window's background.
        QCOMPARE(shown.pixelColor(293, 226), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(10, 226), form.palette().color(QPalette::Window));
    }

    void buttonsStepWithoutWrapping()
    {
        const PageList pages = Pages(3);
        TPrintPreviewForm form(596, 512, &pages);
        QCOMPARE(form.PageIndex, 0);
        QVERIFY(form.PageImage->image() == pages[0]);
        QStringList seen;
        const QList<QPushButton *> clicks {form.ForwardBtn, form.ForwardBtn, form.ForwardBtn,
                                           form.BackBtn,    form.BackBtn,    form.BackBtn};
        for (QPushButton *button : clicks) {
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(form.PageImage->image() == pages[size_t(form.PageIndex)]);
            seen << QString::number(form.PageIndex);
        }
        // The third click in either direction finds no further page and leaves the index where it
        // is: 2 stays 2 going forward, 0 stays 0 going back.
        QCOMPARE(seen, QStringList({"1", "2", "2", "1", "0", "0"}));
    }

    void onePageStaysOnPageOne()
    {
        const PageList pages = Pages(1);
        TPrintPreviewForm form(596, 512, &pages);
        QTest::mouseClick(form.ForwardBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex, 0);
        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex, 0);
        QVERIFY(form.PageImage->image() == pages[0]);
    }

    void wheelTowardUserPagesForward()
    {
        const PageList pages = Pages(3);
        TPrintPreviewForm form(596, 512, &pages);
        QVERIFY(!Wheel(form.PageImage, -120)); // left to others as well
        QCOMPARE(form.PageIndex, 1);
        // The second of these two turns runs against the last page. It must not be saved up,
        // because the single notch back that follows has to lead from page 2 to page 1 at once.
        Wheel(form.PageImage, -120);
        Wheel(form.PageImage, -120);
        QCOMPARE(form.PageIndex, 2);
        Wheel(form.PageImage, 120);
        QCOMPARE(form.PageIndex, 1);
        QVERIFY(form.PageImage->image() == pages[1]);
    }

    // A page per full notch of 120, however finely the turn arrives.
    void wheelStepsPerFullNotch_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<int>("page");
        QTest::addRow("touchpad, eight eighths of a notch") << QList<int>(8, -15) << 1;
        QTest::addRow("seven eighths are no step yet") << QList<int>(7, -15) << 0;
        QTest::addRow("a swipe of three notches") << QList<int>(30, -12) << 3;
        QTest::addRow("two notches at once") << QList<int> {-240} << 2;
        QTest::addRow("forward, then back in small steps") << QList<int> {-120, -120, 40, 40, 40} << 1;
        // A plain sum would be -90 + 30 - 90 = -150, enough for one step. Page 0 is expected
        // because a change of direction drops the part of a notch gathered so far, leaving -90 at
        // the end.
        QTest::addRow("a turn the other way starts afresh") << QList<int> {-90, 30, -90} << 0;
        QTest::addRow("never past the last page") << QList<int>(20, -120) << 4;
    }
    void wheelStepsPerFullNotch()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(int, page);
        const PageList pages = Pages(5);
        TPrintPreviewForm form(596, 512, &pages);
        for (const int delta : deltas)
            QVERIFY(!Wheel(form.PageImage, delta));
        QCOMPARE(form.PageIndex, page);
        QVERIFY(form.PageImage->image() == pages[size_t(page)]);
    }

    // Laid-out pages are drawn at the size they are shown at, and again when the window's size
    // changes: the window never holds a page at the printer's resolution.
    void laidOutPagesAreDrawnAtTheSizeShown()
    {
        const QSize a4(4961, 7016); // 600 dpi
        std::vector<PageDrawing> drawings = LayOutInvoicePages(test::SampleSnapshot(150), {600, a4});
        QCOMPARE(drawings.size(), size_t(3));
        const QImage second = PaintPageBitmaps({drawings[1]}).front();
        // The drawings are passed without a move because the first page is painted from them again
        // further down. This constructor leaves Pages null, as the next check shows.
        TPrintPreviewForm form(596, 512, drawings);
        QVERIFY(!form.Pages);
        // The height limits the fit: 452 * 4961 / 7016 rounds down to 319, so the page is shown at
        // 319 × 452 and starts at (586 - 319) / 2 = 133.
        const QSize shown = a4.scaled(586, 452, Qt::KeepAspectRatio);
        QCOMPARE(form.PageImage->image().size(), shown);
        QCOMPARE(form.PageImage->imageArea(), QRect((586 - shown.width()) / 2, 0, shown.width(), 452));
        QCOMPARE(form.PageImage->accessibleName(), QString("Page 1 of 3"));

        QTest::mouseClick(form.ForwardBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex, 1);
        QCOMPARE(form.PageImage->accessibleName(), QString("Page 2 of 3"));
        const QImage page = form.PageImage->image();
        QCOMPARE(page.size(), shown);
        // The printed page shrunk to that size shows the same things in the same places (the
        // preview's lines are a pixel of full black where the shrunk ones are pale).
        const QImage shrunk = second.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int cells = (shown.width() / 8) * (shown.height() / 8);
        const int apart = CellsApart(page, shrunk, 8);
        qInfo("%d of %d cells apart", apart, cells);
        // At 319 × 452 there are 39 * 56 = 2184 cells, so up to 218 may differ. Exact equality is
        // out of reach because one image was drawn small and the other shrunk after drawing.
        QVERIFY(apart * 10 <= cells);
        QImage blank(shown, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const QImage first = PaintPageBitmaps({drawings.front()})
                                 .front()
                                 .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Far more apart from a blank page, and from page 1.
        QVERIFY(CellsApart(page, blank, 8) * 4 > cells);
        // The limit above would mean little if a blank or wrong page could meet it too. These two
        // checks show that the measure does tell pages apart.
        QVERIFY(CellsApart(page, first, 8) > 2 * apart);

        form.show();
        form.resize(900, 700);
        // A 900 × 700 window leaves 890 × 640 for the image. The poll waits until the page has
        // been redrawn for the new size; the page turned to earlier must stay up.
        QTRY_COMPARE(form.PageImage->image().size(), a4.scaled(890, 640, Qt::KeepAspectRatio));
        QCOMPARE(form.PageIndex, 1);
        QTest::mouseClick(form.ForwardBtn, Qt::LeftButton);
        // The second click stops at the last page, index 2, and the image must keep the size of
        // the enlarged window.
        QTest::mouseClick(form.ForwardBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex, 2);
        QCOMPARE(form.PageImage->image().size(), a4.scaled(890, 640, Qt::KeepAspectRatio));
    }

    void noPagesNothingHappens()
    {
        const PageList none;
        TPrintPreviewForm form(596, 512, &none);
        QTest::mouseClick(form.ForwardBtn, Qt::LeftButton);
        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        Wheel(form.PageImage, -120);
        QCOMPARE(form.PageIndex, 0);
        QVERIFY(form.PageImage->image().isNull());
        // A null list is a valid argument and must behave like an empty one: the click changes
        // nothing.
        TPrintPreviewForm withoutList(596, 512, nullptr);
        QTest::mouseClick(withoutList.ForwardBtn, Qt::LeftButton);
        QCOMPARE(withoutList.PageIndex, 0);
    }
};

TV_TEST_MAIN(PreviewFormTest)
#include "tst_preview_form.moc"
