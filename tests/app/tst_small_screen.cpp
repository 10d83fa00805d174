#include "support/test_environment.h"
#include "window_fixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace tally;

// The invoice window on a screen smaller than its design (CTest runs this program on several
// such screens): it opens within the screen's free area with its menu bar in view, and the
// design, unchanged, scrolls beneath the menu.
class SmallScreenTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    QRect freeArea() const { return form->screen()->availableGeometry(); }

    // Whether the control is wholly in view in the scrolled area.
    bool inView(const char *name)
    {
        auto *scroller = control<QScrollArea>("ClientScroller");
        QWidget *widget = control<QWidget>(name);
        const QRect place(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
        return scroller->viewport()->rect().contains(place);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() { startWindow(); }

    void cleanup() { closeWindow(); }

    // Without a screen too small for the design the other cases would prove nothing.
    void screenIsSmallerThanTheDesign()
    {
        const QSize frame = form->frameGeometry().size() - form->size();
        const QSize designed
            = QSize(TMainForm::DesignClientWidth, TMainForm::DesignClientHeight + form->menuBar()->height()) + frame;
        QVERIFY2(designed.width() > freeArea().width() || designed.height() > freeArea().height(),
                 qPrintable(QStringLiteral("free area %1x%2").arg(freeArea().width()).arg(freeArea().height())));
    }

    void windowOpensWithinTheFreeArea()
    {
        QTRY_VERIFY2(freeArea().contains(form->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                    .arg(form->frameGeometry().x())
                                    .arg(form->frameGeometry().y())
                                    .arg(form->frameGeometry().width())
                                    .arg(form->frameGeometry().height())));
        // Resizing it back up to the design is up to the user; the window allows no more than fits.
        QVERIFY(form->minimumWidth() <= freeArea().width());
        QVERIFY(form->minimumHeight() <= freeArea().height());
        // The menu bar stays at the top, whole, above the scrolled design.
        QVERIFY(form->menuBar()->isVisible());
        QCOMPARE(form->menuBar()->y(), 0);
        QVERIFY(form->rect().contains(form->menuBar()->geometry()));
        QCOMPARE(form->centralWidget(), control<QScrollArea>("ClientScroller"));
    }

    void designScrollsUnchanged()
    {
        auto *scroller = control<QScrollArea>("ClientScroller");
        QWidget *client = control<QWidget>("ClientArea");
        const QSize seen = scroller->viewport()->size();
        QTRY_COMPARE(client->size(),
                     QSize(TMainForm::DesignClientWidth, TMainForm::DesignClientHeight).expandedTo(seen));
        QCOMPARE(scroller->verticalScrollBar()->maximum(), qMax(0, client->height() - seen.height()));
        QCOMPARE(scroller->horizontalScrollBar()->maximum(), qMax(0, client->width() - seen.width()));
        QVERIFY(scroller->verticalScrollBar()->maximum() > 0 || scroller->horizontalScrollBar()->maximum() > 0);
        // The design's places, counted from the client's top left corner, stay as they are.
        QCOMPARE(control<QWidget>("CompanyInfoMemo")->geometry(), QRect(144, 32, 224, 100));
        QCOMPARE(control<QWidget>("ItemsGrid")->geometry().topLeft(), QPoint(16, 272));
        QCOMPARE(control<QWidget>("PrintBtn")->geometry().bottomRight(),
                 QPoint(client->width() - 16 - 1, client->height() - 12 - 1));
    }

    // The keyboard reaches every control: Tab scrolls the control it lands on into view.
    void tabBringsTheFocusedControlIntoView()
    {
        control<QWidget>("SaveBtn")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PrintBtn"));
        QVERIFY(inView("PrintBtn"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("LogoImage"));
        QVERIFY(inView("LogoImage"));
    }
};

TV_TEST_MAIN(SmallScreenTest)
#include "tst_small_screen.moc"
