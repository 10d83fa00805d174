/*
 * Types into the invoice window with simulated keys and checks which suggestions come up, what
 * choosing one fills in, and what is left alone. The window tests share one path: start the
 * window, write a small archive of four invoices, put the focus in a field, then send keys and
 * compare the list and the form. One test leaves the window out and drives ReuseBook directly, to
 * pin down when it reads the archive. Waiting checks are used where a result arrives later through
 * the event loop, plain ones where it must already hold when the key press returns.
 */
#include "app/completion.h"
#include "invoice/invoice_design.h"
#include "storage/json_config.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

using namespace tally;

// Customers and items typed once and offered again from the archive, through the real window.
class CompletionTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    struct Invoice
    {
        // Entry i of items and entry i of amounts describe the same invoice line, so both lists
        // need the same length.
        int number;
        QString customer;
        QString shipping;
        QStringList items;
        QStringList amounts;
    };

    // An archive as the program saves invoices, written out of number order.
    void writeArchive()
    {
        // Invoices 3 and 8 share a customer name and the item Bolts but differ in address, dock
        // and price, so a test can tell which one a suggestion came from. Number 3 is written
        // before 8, so listing 8 first cannot come from the order in the file.
        const QList<Invoice> invoices {
            {3, "Acme Tools\r\n1 Main St", "Dock 3", {"Bolts", "Washers"}, {"$1.50", "$0.10"}},
            {8, "Acme Tools\r\n2 Side St", "Dock 8", {"Bolts"}, {"$2.25"}},
            {5, "Bacme Corp\r\nHarbour Road", "Pier 5", {"Elbow bracket"}, {"$7.00"}},
            {6, "Zenith", "Zenith dock", {}, {}},
        };
        TJSONConfig store;
        store.setFilename(folder + "Projects.json");
        store.setFormatted(true);
        for (const Invoice &invoice : invoices) {
            const QString n = QString::number(invoice.number);
            store.WriteText(n + "/customer_info", invoice.customer);
            store.WriteText(n + "/shipping_info", invoice.shipping);
            // The stored columns start with their heading, which puts the first real item at
            // position 1, matching row 1 in the grid model.
            store.WriteTextList(n + "/items/item_column", QStringList {"Items"} + invoice.items);
            store.WriteTextList(n + "/items/amount_column", QStringList {"Amount"} + invoice.amounts);
        }
        store.Flush();
    }

    // Keys go where a user's keys go: to the control with the focus.
    static void type(const QString &text)
    {
        // The focus widget is looked up again for every character because it can change midway: in
        // the grid the first key opens a cell editor, and the rest must go to that editor.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    static QStringList rows(const QListView *list)
    {
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts << list->model()->index(row, 0).data().toString();
        return texts;
    }

    // Selecting everything makes the first typed key replace whatever the memo held, so tests can
    // compare its whole text with what they typed.
    QPlainTextEdit *startTypingCustomer()
    {
        startWindow();
        writeArchive();
        auto *memo = control<QPlainTextEdit>("CustomerInfoMemo");
        memo->setFocus();
        memo->selectAll();
        return memo;
    }

    QString text(TextField field) const { return form->text(field); }

private slots:
    // Closing before each test also clears a window left behind by a test that failed halfway.
    // Tests that need a window start their own.
    void init() { closeWindow(); }
    void cleanupTestCase() { closeWindow(); }

    // The archive is read off the interface thread, once for each state of its file.
    void bookReadsOncePerChangeOfTheArchive()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("Projects.json");
        ReuseBook book(archive);
        // The spy has to exist before the first index() call, since that call is what starts the
        // reading.
        QSignalSpy read(&book, &ReuseBook::indexRead);
        QVERIFY(!book.index());
        QVERIFY(book.reading());
        QTRY_COMPARE(read.count(), 1);
        // With no archive file the result is an empty index, not a null one. Null means that
        // nothing has been read yet.
        const std::shared_ptr<const ReuseIndex> none = book.index();
        QVERIFY(none && none->customers().empty());
        QVERIFY(!book.reading());

        TJSONConfig store;
        store.setFilename(archive);
        store.setFormatted(true);
        store.WriteText("4/customer_info", "Acme Tools");
        store.Flush();
        // The index read before serves until the new one is read.
        QCOMPARE(book.index(), none);
        // The index() call just above noticed the changed file and started the second read while
        // still returning the old index.
        QVERIFY(book.reading());
        QTRY_COMPARE(read.count(), 2);
        const std::shared_ptr<const ReuseIndex> one = book.index();
        QCOMPARE(one->customers().size(), std::size_t(1));
        // The same pointer comes back for an unchanged file, and the count stays at 2, so asking
        // again costs no further read.
        QCOMPARE(book.index(), one);
        QVERIFY(!book.reading());
        QCOMPARE(read.count(), 2);
    }

    void customerChosenByKeyboard()
    {
        QPlainTextEdit *memo = startTypingCustomer();
        auto *list = control<QListView>("CustomerCompletionList");
        QVERIFY(memo && list);

        // One letter offers nothing yet.
        type("a");
        // An absence cannot be polled for, so the test gives a late list a fixed time to appear
        // before checking that it did not.
        QTest::qWait(50);
        QVERIFY(!list->isVisible());

        type("c");
        QTRY_VERIFY(list->isVisible());
        // Blocks that start with the text, newest first, then those that contain it.
        QCOMPARE(rows(list),
                 (QStringList {"Acme Tools \u2014 2 Side St", "Acme Tools \u2014 1 Main St",
                               "Bacme Corp \u2014 Harbour Road"}));
        // The memo keeps the focus while the list is up, and the list window never activates.
        QCOMPARE(QApplication::focusWidget(), memo);
        QVERIFY(!list->isActiveWindow());

        // The list opens with no row chosen: the first Down picks 2 Side St, the second 1 Main St.
        // That is invoice 3, hence Dock 3 below.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), memo);
        press(Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(text(TextField::CustomerInfo), "Acme Tools\r\n1 Main St");
        QCOMPARE(text(TextField::ShippingInfo), "Dock 3");
        QCOMPARE(QApplication::focusWidget(), memo);

        // Typing on the following lines offers nothing.
        type("x");
        QTest::qWait(50);
        QVERIFY(!list->isVisible());
    }

    void escapeKeepsWhatWasTyped()
    {
        QPlainTextEdit *memo = startTypingCustomer();
        auto *list = control<QListView>("CustomerCompletionList");
        QVERIFY(memo && list);
        // The shipping text is taken from the form beforehand, so the test does not depend on what
        // a new window puts there.
        const QString shipping = text(TextField::ShippingInfo);

        type("zen");
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(rows(list), QStringList {"Zenith"});
        // A row is highlighted before Escape to show that highlighting alone writes nothing to
        // either block.
        press(Qt::Key_Down);
        press(Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QCOMPARE(text(TextField::CustomerInfo), "zen");
        QCOMPARE(text(TextField::ShippingInfo), shipping);

        // Enter with no suggestion chosen is a line break, as ever.
        type("i");
        QTRY_VERIFY(list->isVisible());
        press(Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QCOMPARE(text(TextField::CustomerInfo), "zeni\r\n");
        QCOMPARE(text(TextField::ShippingInfo), shipping);
    }

    void itemChosen_data()
    {
        // Here downs is the number of Down presses before Enter, and 0 means that no suggestion is
        // chosen. The last two columns are what the row must hold afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("amountBefore");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("amount");

        // Bolts cost $1.50 on invoice 3 and $2.25 on invoice 8. The higher number wins, so $2.25
        // is filled in.
        QTest::addRow("fills an empty amount with the last one used") << "bo" << 1 << ""
                                                                      << "Bolts"
                                                                      << "$2.25";
        QTest::addRow("keeps an amount already there") << "bo" << 1 << "$9.99"
                                                       << "Bolts"
                                                       << "$9.99";
        QTest::addRow("a description that contains the typed text") << "ash" << 1 << ""
                                                                    << "Washers"
                                                                    << "$0.10";
        // The text matches Bolts apart from its capital, yet without a Down neither the spelling
        // nor the amount is taken over.
        QTest::addRow("nothing chosen keeps the typed text as it is") << "bolts" << 0 << ""
                                                                      << "bolts"
                                                                      << "";
        QTest::addRow("a text matching nothing stays") << "Bolts, 6 mm" << 0 << ""
                                                       << "Bolts, 6 mm"
                                                       << "";
    }

    void itemChosen()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, amountBefore);
        QFETCH(QString, description);
        QFETCH(QString, amount);

        startWindow();
        writeArchive();
        GridModel &items = form->grid(GridField::Items);
        // The amount goes straight into the model, before any typing, so it is already there when
        // a suggestion is accepted.
        items.setCell(ItemAmountCol, 1, amountBefore);
        auto *grid = control<QTableView>("ItemsGrid");
        auto *list = control<QListView>("ItemCompletionList");
        QVERIFY(grid && list);
        grid->setFocus();
        // Row 0 of the view is row 1 of the GridModel, whose row 0 holds the headings. The checks
        // below therefore read row 1.
        grid->setCurrentIndex(grid->model()->index(0, ItemDescriptionCol));

        type(typed);
        // Rows without a Down skip this wait, because a text that matches nothing may have no list
        // to wait for. The focus must sit in the cell editor, a child of the viewport, and not in
        // the list.
        if (downs > 0) {
            QTRY_VERIFY(list->isVisible());
            QCOMPARE(QApplication::focusWidget()->parentWidget(), grid->viewport());
        }
        for (int i = 0; i < downs; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(!list->isVisible());
        QTRY_COMPARE(items.cell(ItemDescriptionCol, 1), description);
        QCOMPARE(items.cell(ItemAmountCol, 1), amount);
        // The cell's editing ended as Enter ends it.
        QTRY_COMPARE(QApplication::focusWidget(), grid);
    }
};

TV_TEST_MAIN(CompletionTest)
#include "tst_completion.moc"
