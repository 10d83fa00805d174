/*
 * Drives the invoice window by moving the focus and sending keys, then checks where the focus
 * lands, which commands fire and what text the controls hold. Each row gets a window from init and
 * loses it in cleanup. Controls are found by object name, and keys mostly go to whichever widget
 * has the focus, because an open cell editor takes it from its grid. Dialog answers are put into
 * lists of the prompts object beforehand, and the questions it was asked are compared afterwards
 * through its asked list.
 */
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

using namespace tally;
using tally::test::ReadFileBytes;

// The invoice window driven from the keyboard alone, and the texts its memos hand to the files.
class KeyboardTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    static bool inside(const QWidget *widget, const QWidget *container)
    {
        // The container itself and its children at any depth count, so a cell editor inside a
        // grid's viewport is inside the grid. A null widget gives false.
        return widget && (widget == container || container->isAncestorOf(widget));
    }

    // Raw bytes, so that a comparison also notices a file rewritten with the same meaning.
    QByteArray settingsBytes() const { return ReadFileBytes(folder + "Settings.json"); }

    // Every command of the menus that has a shortcut, submenus included.
    static QList<QAction *> shortcutActions(const QList<QAction *> &actions)
    {
        QList<QAction *> found;
        for (QAction *action : actions) {
            if (!action->shortcut().isEmpty())
                found << action;
            // Not an else: an entry that opens a submenu is searched as well as being listed for a
            // shortcut of its own.
            if (action->menu())
                found << shortcutActions(action->menu()->actions());
        }
        return found;
    }

    // Puts the focus where a user would have it in one kind of control.
    void focusControl(const QString &where)
    {
        // The argument is one of the special places tested for below; everything else is taken as
        // a control's object name.
        auto *items = control<QTableView>("ItemsGrid");
        if (where == "grid cell") {
            items->setFocus(Qt::TabFocusReason);
            items->setCurrentIndex(items->model()->index(2, 0));
        } else if (where == "grid cell editor") {
            items->setFocus(Qt::TabFocusReason);
            items->setCurrentIndex(items->model()->index(2, 0));
            // F2 is the edit key of item views; the editor it opens takes the focus from the grid.
            QTest::keyClick(items, Qt::Key_F2);
        } else if (where == "tax grid editor") {
            auto *taxes = control<QTableView>("TaxGrid");
            taxes->setFocus(Qt::TabFocusReason);
            // No key is sent here: the tax grid has to open its editor when the cell becomes
            // current. The caller's check of the focused class fails if it does not.
            taxes->setCurrentIndex(taxes->model()->index(1, 1));
        } else {
            control<QWidget>(qPrintable(where))->setFocus(Qt::TabFocusReason);
        }
    }

private slots:
    // By default Qt quits once the last window is closed, and here a window closes after every
    // row.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each menu shortcut reaches its command, once, whichever control has the focus; the
    // control keeps the focus and never takes the key for itself (a line edit's Ctrl+E).
    void menuShortcutsWorkFromEveryControl_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("focus"); // the focused widget's class
        QTest::addRow("line edit") << "DateEdit"
                                   << "QLineEdit";
        QTest::addRow("shipping box") << "ShippingEdit"
                                      << "QLineEdit";
        QTest::addRow("number box") << "InvoiceNumberSpin"
                                    << "QSpinBox";
        QTest::addRow("plain text block") << "CompanyInfoMemo"
                                          << "QPlainTextEdit";
        QTest::addRow("grid cell") << "grid cell"
                                   << "tally::GridView";
        // The line edit that Qt's item views create for text cells. The class is internal to Qt,
        // so it is compared by name.
        QTest::addRow("grid cell editor") << "grid cell editor"
                                          << "QExpandingLineEdit";
        QTest::addRow("tax grid editor") << "tax grid editor"
                                         << "QExpandingLineEdit";
        QTest::addRow("check box") << "ShowTaxSummaryCheck"
                                   << "QCheckBox";
        QTest::addRow("button") << "SaveBtn"
                                << "QPushButton";
        QTest::addRow("logo") << "LogoImage"
                              << "tally::FittedImage";
    }

    void menuShortcutsWorkFromEveryControl()
    {
        QFETCH(QString, where);
        QFETCH(QString, focus);
        const QList<QAction *> actions = shortcutActions(form->menuBar()->actions());
        // Without this check an empty list would let the loops below pass with nothing tested.
        QVERIFY(actions.size() >= 7); // New, Open, Save, Print Preview, Print, Export PDF, Quit
        // Only whether the key reaches the command is asked here: the commands stay quiet.
        for (QAction *action : actions)
            action->disconnect(form.get());
        focusControl(where);
        // Kept for the whole loop: every shortcut is sent to this widget, and the focus must still
        // be on it afterwards.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // Makes sure the row really tests the kind of control it names, such as a cell editor and
        // not the grid around it.
        QCOMPARE(focused->metaObject()->className(), focus);
        for (QAction *action : actions) {
            // A new spy for each action, so its count covers this one key press. Only the
            // connections to the form were cut, so the signal itself can still be seen.
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::keySequence(focused, action->shortcut());
            // Exactly one: zero means the key did not reach the command, two that it ran twice.
            QVERIFY2(triggered.size() == 1, qPrintable(action->shortcut().toString() + " from " + where));
            QCOMPARE(QApplication::focusWidget(), focused);
        }
    }

    // Ctrl+E in a line edit is its own "end of line"; here it exports, as the menu says.
    void exportShortcutWorksFromTheBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addRow("invoice number") << "InvoiceNumberSpin";
        QTest::addRow("date") << "DateEdit";
        QTest::addRow("shipping") << "ShippingEdit";
    }

    void exportShortcutWorksFromTheBoxes()
    {
        QFETCH(QString, box);
        auto *edit = control<QWidget>(qPrintable(box));
        edit->setFocus(Qt::TabFocusReason);
        // One answer for the save dialog. The test looks at the question that was asked, not at a
        // written file.
        prompts->savePaths = {QString()};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        // The whole list is compared, so a second export or some other message would fail as well.
        QCOMPARE(prompts->asked, QStringList {"save file: Export PDF"});
    }

    // Keys typed at once after a click on a cell all reach it, whether or not the cell was
    // selected before the click (a click on a selected cell opens its editor only after a
    // double-click interval).
    void fastTypingAfterAClickKeepsEveryKey_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QPoint>("cell"); // column, row of the model
        // Decides whether the clicked cell or the one below it is current before the click.
        QTest::addColumn<bool>("selectedBefore");
        QTest::addColumn<QString>("keys");
        QTest::addRow("selected description") << "ItemsGrid" << QPoint(0, 3) << true << "Big item";
        QTest::addRow("other description") << "ItemsGrid" << QPoint(0, 3) << false << "Big item";
        QTest::addRow("selected amount") << "ItemsGrid" << QPoint(2, 0) << true << "12.50";
        QTest::addRow("selected tax name") << "TaxGrid" << QPoint(0, 2) << true << "GST";
    }

    void fastTypingAfterAClickKeepsEveryKey()
    {
        QFETCH(QString, gridName);
        QFETCH(QPoint, cell);
        QFETCH(bool, selectedBefore);
        QFETCH(QString, keys);
        auto *view = control<QTableView>(qPrintable(gridName));
        // The point holds column and row as x and y, while index takes the row first.
        const QModelIndex index = view->model()->index(cell.y(), cell.x());
        view->setFocus(Qt::TabFocusReason);
        // When the cell must not be selected beforehand, the row below it is made current: for row
        // 3 that is row 4.
        view->setCurrentIndex(view->model()->index(selectedBefore ? cell.y() : cell.y() + 1, cell.x()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // no editor open before the click
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // The focus is asked for again before each key, because a key may open an editor that
        // takes the focus and must get the following ones.
        for (const QChar key : keys)
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The committed text can reach the model a little later through the event loop, so the
        // comparison retries.
        QTRY_COMPARE(index.data().toString(), keys);
    }

    // Runs before every data row, so no row sees cells or memo texts typed by another.
    void init() { startWindow(); }

    void cleanup() { closeWindow(); }

    // Where Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab take the focus from a cell of a grid:
    // "stays" (another cell of the grid), "next" or "previous" (the neighbours in the window's
    // tab order).
    void tabLeavesTheGridOnlyAtItsEnds_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QPoint>("cell"); // column, row of the model
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Says which of the two names below to expect; "stays" uses neither.
        QTest::addColumn<QString>("lands");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        const QString items = "ItemsGrid";
        const QString taxes = "TaxGrid";
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // The next control comes first and the previous one second, the order in which the loop
        // below reads them.
        const QStringList itemsAround {"FinalTextMemo", "ShippingInfoMemo"};
        const QStringList taxesAround {"ShowTaxSummaryCheck", "DateEdit"};
        // Keeps the table short: each entry names only its grid, and the loop adds that grid's
        // neighbours.
        struct Row
        {
            const char *tag;
            QString grid;
            QPoint cell;
            int key;
            int modifiers;
            QString lands;
        };
        // Cells are column, then row, so {3, 99} and {2, 19} are the last cells of the two grids.
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are given.
        const QList<Row> rows {
            {"items: Tab inside", items, {1, 5}, Qt::Key_Tab, none, "stays"},
            {"items: Tab on the last cell", items, {3, 99}, Qt::Key_Tab, none, "next"},
            {"items: Shift+Tab inside", items, {2, 5}, Qt::Key_Backtab, Qt::ShiftModifier, "stays"},
            {"items: Shift+Tab on the first cell", items, {0, 0}, Qt::Key_Backtab, Qt::ShiftModifier, "previous"},
            {"items: Ctrl+Tab inside", items, {1, 5}, Qt::Key_Tab, ctrl, "next"},
            {"items: Ctrl+Shift+Tab inside", items, {1, 5}, Qt::Key_Backtab, ctrlShift, "previous"},
            {"taxes: Tab on the last cell", taxes, {2, 19}, Qt::Key_Tab, none, "next"},
            {"taxes: Tab inside", taxes, {0, 3}, Qt::Key_Tab, none, "stays"},
            {"taxes: Shift+Tab on the first cell", taxes, {0, 0}, Qt::Key_Backtab, Qt::ShiftModifier, "previous"},
            {"taxes: Ctrl+Tab inside", taxes, {1, 7}, Qt::Key_Tab, ctrl, "next"},
        };
        for (const Row &row : rows) {
            const QStringList &around = row.grid == items ? itemsAround : taxesAround;
            // addRow takes a printf format, so the tag is passed as an argument and not as the
            // format itself.
            QTest::addRow("%s", row.tag) << row.grid << row.cell << row.key << row.modifiers << row.lands
                                         << around.at(0) << around.at(1);
        }
    }

    void tabLeavesTheGridOnlyAtItsEnds()
    {
        QFETCH(QString, gridName);
        QFETCH(QPoint, cell);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, lands);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        QTableView *view = control<QTableView>(qPrintable(gridName));
        QVERIFY(view);
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(view->model()->index(cell.y(), cell.x()));
        // The focus may be on the grid or on a cell editor inside it; both are accepted as the
        // starting point.
        QTRY_VERIFY(inside(QApplication::focusWidget(), view));

        // Sent to the focused widget, so with an open editor the key reaches the editor first, as
        // it does for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QWidget *focus = QApplication::focusWidget();
        if (lands == "stays") {
            QVERIFY(inside(focus, view));
            // The current cell must have changed too; otherwise a Tab that did nothing would pass
            // as staying.
            QVERIFY(view->currentIndex() != view->model()->index(cell.y(), cell.x()));
        } else {
            // Without a focused widget the name is empty and the comparison fails instead of using
            // a null pointer.
            QCOMPARE(focus ? focus->objectName() : QString(), lands == "next" ? next : previous);
        }
    }

    // An open cell editor hands in its text before the focus leaves the grid.
    void leavingTheGridKeepsTheTypedText_data()
    {
        QTest::addColumn<int>("modifiers");
        // A model row. Column 3 is used throughout, so row 99 is the last cell, which plain Tab
        // leaves; from row 4 only Ctrl+Tab does.
        QTest::addColumn<int>("row");
        QTest::addRow("Tab on the last cell") << int(Qt::NoModifier) << 99;
        QTest::addRow("Ctrl+Tab inside") << int(Qt::ControlModifier) << 4;
    }

    void leavingTheGridKeepsTheTypedText()
    {
        QFETCH(int, modifiers);
        QFETCH(int, row);
        QTableView *view = control<QTableView>("ItemsGrid");
        view->setFocus(Qt::OtherFocusReason);
        const QModelIndex cell = view->model()->index(row, 3);
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_F2); // opens the editor on the current cell
        // The cast gives null when F2 opened no line edit, and the check below stops the test
        // before keys are sent to it.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "12");
        QTest::keyClick(editor, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("FinalTextMemo"));
        // Read without waiting, so the text must be in the model once Tab has been handled. Cell
        // rows count the fixed row: model row 99 is cell row 100.
        QCOMPARE(form->itemsGrid().cell(3, row + 1), QStringLiteral("12"));
    }

    void totalGridTakesTheFocusOnItsFirstValue()
    {
        auto *calculate = control<QWidget>("CalculateBtn");
        calculate->setFocus(Qt::TabFocusReason);
        // One Tab from this button must reach the totals, so the test also relies on the two being
        // neighbours in the tab order.
        QTest::keyClick(calculate, Qt::Key_Tab);
        QTableView *totals = control<QTableView>("TotalGrid");
        QTRY_VERIFY(inside(QApplication::focusWidget(), totals));
        // The focus must start in column 1 of the first row, not in column 0.
        QCOMPARE(totals->currentIndex().column(), 1);
        QCOMPARE(totals->currentIndex().row(), 0);
    }

    void calendarOpensFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::addRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }

    void calendarOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto *date = control<QLineEdit>("DateEdit");
        date->setFocus(Qt::TabFocusReason);
        // The date the calendar will answer with; it has to be in place before the key opens it.
        prompts->dates = {QDate(2021, 3, 4)};
        QTest::keyClick(date, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(prompts->asked, QStringList {"calendar"});
        // The chosen day is written into the box with its month spelled out: 2021-03-04 becomes
        // "March 4, 2021".
        QCOMPARE(date->text(), QStringLiteral("March 4, 2021"));
    }

    void menuTitlesHaveMnemonics()
    {
        QStringList titles;
        for (QAction *action : form->menuBar()->actions())
            titles << action->text();
        // The "&" marks the letter that opens a menu together with Alt, so the comparison covers
        // the mnemonics as well as the order of the menus.
        QCOMPARE(titles, (QStringList {"&File", "&Payments", "&Reports", "&Settings", "&About"}));

        form->menuBar()->setFocus();
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form->menuBar()->actions().at(0)->menu()->isVisible());
        // Closes the popup again so that it is not still open when cleanup closes the window.
        QTest::keyClick(form->menuBar()->actions().at(0)->menu(), Qt::Key_Escape);
    }

    void loadedInvoiceShowsItsFirstLine()
    {
        form->itemsGrid().setCell(0, 1, "First line");
        form->setInvoiceNumber(2);
        QTableView *items = control<QTableView>("ItemsGrid");
        items->scrollToBottom();
        // Proves that the grid was really scrolled away from the top; otherwise the final zero
        // would show nothing.
        QVERIFY(items->verticalScrollBar()->value() > 0);
        // Going back to invoice 1 has to reset the scroll position that invoice 2 was left with.
        form->setInvoiceNumber(1);
        QCOMPARE(items->verticalScrollBar()->value(), 0);
    }

    // The memos hand the files every character they hold; only a line break becomes CR LF.
    void memoTextsKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("handedBack");
        // QTextDocument::toPlainText turns a no-break space into a plain one and U+2028 into a
        // line feed, so this row and the next fail if a memo is read through it alone.
        QTest::addRow("no-break space") << QString("Acme\u00A0Ltd") << QString("Acme\u00A0Ltd");
        QTest::addRow("line separator") << QString("a\u2028b") << QString("a\u2028b");
        // An existing CR LF is one line break and must not be doubled.
        QTest::addRow("CR LF") << QString("a\r\nb") << QString("a\r\nb");
        // A lone LF and a lone CR each become CR LF: "a\nb\rc" comes back as "a\r\nb\r\nc".
        QTest::addRow("lone LF and CR") << QString("a\nb\rc") << QString("a\r\nb\r\nc");
        QTest::addRow("tab and accents") << QString("Caf\u00E9\tZ\u00FCrich") << QString("Caf\u00E9\tZ\u00FCrich");
    }

    void memoTextsKeepEveryCharacter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, handedBack);
        form->setCustomerInfo(stored);
        QCOMPARE(form->customerInfo(), handedBack);
        // The final text is a second memo and has to follow the same rules as the customer
        // information.
        form->setFinalText(stored);
        QCOMPARE(form->finalText(), handedBack);
    }

    // A damaged settings file is reported when the window closes, as it was at start, and
    // stays as it is.
    void closingWithDamagedSettingsSaysSo()
    {
        // Closes the window that init opened, so that another can be started on the damaged file.
        // Qt Test's own call of cleanup later closes that one.
        cleanup();
        // The text ends after a key and its colon, with no value and no closing brace, so it
        // cannot be parsed as JSON.
        const QByteArray damaged("{ \"date\" : ");
        startWindow(true, damaged);
        QCOMPARE(prompts->asked.size(), 1);
        // Only the beginning is compared, up to the word "line"; the rest of the message is left
        // open here.
        QVERIFY2(prompts->asked.at(0).startsWith("message: " + folder + "Settings.json\nError at line"),
                 qPrintable(prompts->asked.at(0)));
        form->close();
        QCOMPARE(prompts->asked.size(), 2);
        // Closing must give the very same message as the start did, position included.
        QCOMPARE(prompts->asked.at(1), prompts->asked.at(0));
        // Compared byte for byte: closing the window must not write settings over the damaged
        // file.
        QCOMPARE(settingsBytes(), damaged);
    }
};

TV_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
