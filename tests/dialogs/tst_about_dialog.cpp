/*
 * Shows the About dialog and checks its layout, its texts, its link and both ways of closing it.
 * Each test creates its own TAboutDialog from a name, a description, a link text and a web
 * address, and waits until the window is exposed before it measures or clicks. checkLayout holds
 * the layout rules, while UrlRecorder catches the address the link opens, so no real browser
 * starts.
 */
#include "dialogs/about_dialog.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>

using namespace tally;

// Stands in for the browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by its name, so it must stay a slot that takes one QUrl.
    void open(const QUrl &url) { urls << url; }

public:
    // Keeps every opened address in order, so a test can also see that a click opened nothing
    // more.
    QList<QUrl> urls;
};

class AboutDialogTest : public QObject
{
    Q_OBJECT
private:
    // Recomputes the layout from the sizes of the controls: centred in a column, in a window 100
    // pixels wider than the widest of them. It uses no fixed text sizes, so it holds for any font.
    // A failed check here returns only from this helper.
    static void checkLayout(const TAboutDialog &dialog)
    {
        const QList<QWidget *> controls {dialog.NameLabel, dialog.DescriptionLabel, dialog.LinkLabel, dialog.OKBtn};
        int widest = 0;
        for (const QWidget *c : controls)
            widest = std::max(widest, c->width());
        QCOMPARE(dialog.width(), widest + 100);
        // The cast cuts off the fraction, so with an odd difference in width the control sits half
        // a pixel to the left: (301 − 100) / 2 = 100.5 gives 100.
        for (const QWidget *c : controls)
            QCOMPARE(c->x(), static_cast<int>(dialog.width() * 0.5 - c->width() * 0.5));
        QCOMPARE(dialog.NameLabel->y(), 10);
        // QRect::bottom() is the last row inside the control, hence the + 1. A label at 10 with a
        // height of 36 ends at 45, so the next starts at 45 + 1 + 10 = 56.
        QCOMPARE(dialog.DescriptionLabel->y(), dialog.NameLabel->geometry().bottom() + 1 + 10);
        QCOMPARE(dialog.LinkLabel->y(), dialog.DescriptionLabel->geometry().bottom() + 1 + 10);
        // The button keeps twice the gap that separates the labels.
        QCOMPARE(dialog.OKBtn->y(), dialog.LinkLabel->geometry().bottom() + 1 + 20);
        QCOMPARE(dialog.height(), dialog.OKBtn->geometry().bottom() + 1 + 10);
    }

private slots:
    void layoutFollowsTheWidestControl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("address");
        // The object name of the control that should set the width; the test looks the control up
        // by it.
        QTest::addColumn<QString>("widest");

        QTest::addRow("program texts") << "Tallyvane"
                                       << "Build invoices quickly and easily.\r\nVersion Tallyvane 2020.2.1 Beta"
                                       << "tallyvane.example"
                                       << "DescriptionLabel";
        QTest::addRow("long name") << "A very long program name indeed"
                                   << "Short\r\nText"
                                   << "a.example"
                                   << "NameLabel";
        QTest::addRow("long address") << "X"
                                      << "Short"
                                      << "https://a-rather-long-address.example/with/a/path/in/it"
                                      << "LinkLabel";
        // Texts of one letter make every label narrower than the button.
        QTest::addRow("button widest") << "X"
                                       << "Y"
                                       << "z"
                                       << "OKBtn";
    }

    void layoutFollowsTheWidestControl()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, address);
        QFETCH(QString, widest);

        TAboutDialog dialog(name, description, address, "https://tallyvane.example/");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("About"));
        checkLayout(dialog);
        const auto *widestControl = dialog.findChild<QWidget *>(widest);
        // findChild gives null when no control has that object name, so this must come before the
        // width is read.
        QVERIFY(widestControl);
        QCOMPARE(dialog.width(), widestControl->width() + 100);

        // Every activation lays the window out again, to the same result.
        const QRect before = dialog.geometry();
        // Called twice, because a layout that built on its own last result would grow or drift
        // with each call. The geometry includes the position, so the window must not move either.
        dialog.FormActivate();
        dialog.FormActivate();
        QCOMPARE(dialog.geometry(), before);
        checkLayout(dialog);
    }

    void controlsShowTheirTexts()
    {
        TAboutDialog dialog("Tallyvane", "Build invoices quickly and easily.\r\nVersion Tallyvane 2020.2.1 Beta",
                            "tallyvane.example", "https://tallyvane.example/");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.NameLabel->text(), QString("Tallyvane"));
        // QFontInfo tells the size of the font really in use, not just the one asked for.
        QCOMPARE(QFontInfo(dialog.NameLabel->font()).pixelSize(), 30);
        // The text was passed in with \r\n, and the label must show a plain \n.
        QCOMPARE(dialog.DescriptionLabel->text(),
                 QString("Build invoices quickly and easily.\nVersion Tallyvane 2020.2.1 Beta"));
        QVERIFY(dialog.DescriptionLabel->alignment() & Qt::AlignHCenter);
        QCOMPARE(dialog.LinkLabel->text(), QString("tallyvane.example"));
        QCOMPARE(dialog.LinkLabel->toolTip(), QString("Click to go to tallyvane.example"));
        QCOMPARE(dialog.LinkLabel->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(dialog.LinkLabel->palette().color(QPalette::WindowText), dialog.palette().color(QPalette::Highlight));
        QCOMPARE(dialog.OKBtn->text(), QString("OK"));
        // Both description lines fit in the label, so the centred second line is not cut.
        const QFontMetrics metrics(dialog.DescriptionLabel->font());
        QVERIFY(dialog.DescriptionLabel->width() >= metrics.horizontalAdvance("Version Tallyvane 2020.2.1 Beta"));
        // Counts two lines because the description holds one line break.
        QVERIFY(dialog.DescriptionLabel->height() >= 2 * metrics.lineSpacing());
    }

    void linkOpensTheSiteAndKeepsTheWindowOpen()
    {
        UrlRecorder browser;
        // The handler applies to the whole process, so it is removed again at the end, when the
        // local recorder goes away.
        QDesktopServices::setUrlHandler("https", &browser, "open");
        TAboutDialog dialog("Tallyvane", "Text", "tallyvane.example", "https://tallyvane.example/");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTest::mouseClick(dialog.LinkLabel, Qt::LeftButton);
        QCOMPARE(browser.urls, QList<QUrl> {QUrl("https://tallyvane.example/")});
        QVERIFY(dialog.isVisible());
        // A click on another label must open nothing, so the count stays at the one address from
        // before.
        QTest::mouseClick(dialog.NameLabel, Qt::LeftButton);
        QCOMPARE(browser.urls.size(), 1);

        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // OK ends the dialog as accepted and does not merely hide it.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QDesktopServices::unsetUrlHandler("https");
    }

    void closeBoxClosesTheWindow()
    {
        TAboutDialog dialog("Tallyvane", "Text", "tallyvane.example", "https://tallyvane.example/");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // close() returns false if the window refuses to close, so both the answer and the
        // visibility are checked.
        QVERIFY(dialog.close());
        QVERIFY(!dialog.isVisible());
    }
};

TV_TEST_MAIN(AboutDialogTest)
#include "tst_about_dialog.moc"
