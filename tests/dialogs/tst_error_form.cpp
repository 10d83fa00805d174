/*
 * Checks TErrorForm, the window that lists calculation errors: its layout, its text and its scroll
 * bar. Each test builds its own form from a size and a text whose lines end in CRLF, then reads
 * the public ErrorMemo directly. The form is shown and exposed before the checks that depend on a
 * resize, typing or scrolling.
 */
#include "dialogs/error_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace tally;

class ErrorFormTest : public QObject
{
    Q_OBJECT
private slots:
    void layoutFollowsTheWindow()
    {
        TErrorForm form(596, 512, "Error in Shipping.\r\n");
        QCOMPARE(form.windowTitle(), QString("Error List"));
        QCOMPARE(form.size(), QSize(596, 512));
        // A margin of 5 on each side: 596 - 10 = 586 wide and 512 - 10 = 502 high. The same sum
        // gives 790 by 590 after the resize below.
        QCOMPARE(form.ErrorMemo->geometry(), QRect(5, 5, 586, 502));
        QVERIFY(form.ErrorMemo->isReadOnly());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(800, 600);
        QCOMPARE(form.ErrorMemo->geometry(), QRect(5, 5, 790, 590));
    }

    void showsOneLinePerErrorAndIgnoresTyping()
    {
        TErrorForm form(596, 512, "Error in Qty for item \"A\"\r\nError in Shipping.\r\n");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The CRLF that ends the last error must not open an empty third block.
        QCOMPARE(form.ErrorMemo->document()->blockCount(), 2);
        QCOMPARE(form.ErrorMemo->document()->findBlockByNumber(1).text(), QString("Error in Shipping."));
        const QString before = form.ErrorMemo->toPlainText();
        QTest::keyClicks(form.ErrorMemo, "typed");
        QCOMPARE(form.ErrorMemo->toPlainText(), before);
    }

    void longTextScrolls()
    {
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("Error in Amount for item \"%1\"\r\n").arg(i);
        TErrorForm form(596, 512, text);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.ErrorMemo->verticalScrollBar()->maximum() > 0);
    }
};

TV_TEST_MAIN(ErrorFormTest)
#include "tst_error_form.moc"
