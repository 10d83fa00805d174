/*
 * Sends simulated key presses to the item grid, the tax grid and the shipping box, then compares
 * the resulting text, the tool tip and the edited flag with what the key filters should leave.
 * Most cases are table driven: a function ending in _data fills the rows, and the function of the
 * same name runs once for each row. The filter gets a bool by reference, which the tests read back
 * to learn whether a key counted as an edit. The tool tip and the default locale belong to the
 * whole process, so init and cleanup reset them around every row.
 */
#include "app/key_filter.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace tally;

namespace {

// The item grid on screen with its key filter, editing as the window's grid does.
struct ItemsGrid
{
    // Declared before the view because members are destroyed in reverse order: the view goes first
    // and never outlives the model it shows.
    PlainInvoiceForm form;
    QTableView view;
    // Starts false, so a true value after typing can only come from keys sent through the filter.
    bool edited = false;

    ItemsGrid()
    {
        view.setModel(&form.items);
        // CurrentChanged is left out, so making a cell current opens no editor here; the first
        // accepted key does.
        view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
        InstallItemsGridKeyFilter(&view, edited);
        view.show();
    }
};

} // namespace

// Qt Test runs the private slots as test functions. The static helpers above them are not slots,
// so they are not run as tests.
class KeyFilterTest : public QObject
{
    Q_OBJECT

    // Types into a cell of a real grid the way a user does: select it, then type.
    static QString typeIntoCell(QTableView &view, GridModel &grid, int col, int row, const QString &keys)
    {
        // The row counts the grid's fixed rows, as GridModel::cell does, while a model index
        // starts below them. With one fixed row, row 1 becomes model row 0.
        const QModelIndex index = grid.index(row - grid.fixedRows(), col);
        view.setCurrentIndex(index);
        // A grid that always shows its editor has one open already; otherwise the first key opens it.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // An item view makes its cell editors children of its viewport, so a focused line edit
        // from anywhere else does not count.
        const bool alreadyOpen = editor && editor->parentWidget() == view.viewport();
        if (!alreadyOpen) {
            // With no editor open the view itself gets the first key. For "4a2" the "4" goes here
            // and opens the editor, which then already holds it.
            QTest::keyClicks(&view, keys.left(1));
            editor = view.viewport()->findChild<QLineEdit *>();
        }
        if (editor) {
            // A fresh editor gets only the rest of the keys, "a2" of "4a2"; one that was open
            // before has received nothing yet and gets them all.
            QTest::keyClicks(editor, alreadyOpen ? keys : keys.mid(1));
            // Read before Return, because Return commits the text and closes the editor, after
            // which the widget may be deleted.
            const QString typed = editor->text();
            QTest::keyClick(editor, Qt::Key_Return);
            // The view deletes a closed editor later, through the event loop, so a hidden one
            // counts as closed too. The search comes first so that the old pointer is not used
            // once no line edit is left.
            const auto closed = [&] { return !view.viewport()->findChild<QLineEdit *>() || !editor->isVisible(); };
            // The text returned on a timeout matches no expected result, so an editor that stays
            // open fails the caller's comparison.
            if (!QTest::qWaitFor(closed))
                return QStringLiteral("<editor stayed open>");
            return typed;
        }
        // Reached when the first key opened no editor: the remaining keys are not sent and the
        // stored cell text is the result.
        return grid.cell(col, row);
    }

    // A tip shown by an earlier case must not be taken for one of this case.
    static bool hideTip()
    {
        // QToolTip hides its label after a short delay, so the wait below has to run the event
        // loop until the tip is gone.
        QToolTip::hideText();
        return QTest::qWaitFor([] { return !QToolTip::isVisible(); });
    }

    // What a refused key says, or "" when no tip is showing.
    static QString shownTip() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

private slots:
    // A failed check in init makes Qt Test skip the row, so no case runs with an old tip on
    // screen.
    void init() { QVERIFY(hideTip()); }

    // Runs even when a comparison failed and left the test early, so a German row cannot change
    // the decimal point for the tests after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Keys typed into a number cell or the shipping box: what the control holds afterwards
    // and the tip it shows. The first key reaches a grid before its cell editor opens.
    void numberKeysAreEnteredOrExplained_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("control"); // "qty", "amount", "item" (grid columns) or "shipping"
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        // Read after the last key. In "12,50" the tip for the refused comma must still be up once
        // "5" and "0" have been accepted.
        QTest::addColumn<QString>("tip");
        const QString c = "C";
        const QString german = "de_DE";
        const QString useAPoint = "Use \".\" for decimals";
        // In the C locale a comma is no decimal point: it is dropped and the digits around it
        // close up, so "12,50" becomes "1250".
        QTest::addRow("comma in an amount") << c << "amount"
                                            << "12,50"
                                            << "1250" << useAPoint;
        QTest::addRow("comma in the shipping box") << c << "shipping"
                                                   << "4,5"
                                                   << "45" << useAPoint;
        // The comma reaches the view before any editor exists, so the expected empty text is that
        // of the stored cell.
        QTest::addRow("comma as the first key") << c << "qty"
                                                << ","
                                                << "" << useAPoint;
        QTest::addRow("letter in a quantity") << c << "qty"
                                              << "2a"
                                              << "2"
                                              << "Only digits and \".\" here";
        QTest::addRow("minus in the shipping box") << c << "shipping"
                                                   << "-3"
                                                   << "3"
                                                   << "Only digits, \".\" and \"$\" here";
        QTest::addRow("second dollar") << c << "amount"
                                       << "$1$"
                                       << "$1"
                                       << "Only one \"$\" in an amount";
        QTest::addRow("second point") << c << "qty"
                                      << "1.2."
                                      << "1.2"
                                      << "Only one \".\" in a number";
        QTest::addRow("accepted keys say nothing") << c << "amount"
                                                   << "$12.50"
                                                   << "$12.50"
                                                   << "";
        // With a German locale the comma key is the decimal point and is entered as ".", so
        // "12,50" becomes "12.50".
        QTest::addRow("German: comma in an amount") << german << "amount"
                                                    << "12,50"
                                                    << "12.50"
                                                    << "";
        QTest::addRow("German: comma in a quantity") << german << "qty"
                                                     << "1,5"
                                                     << "1.5"
                                                     << "";
        // Here the key that opens the editor is itself the one to translate, so the "." has to
        // arrive in the new editor.
        QTest::addRow("German: comma as the first key") << german << "amount"
                                                        << ",75"
                                                        << ".75"
                                                        << "";
        QTest::addRow("German: comma in the shipping box") << german << "shipping"
                                                           << "4,25"
                                                           << "4.25"
                                                           << "";
        // The first comma becomes ".", the second is refused and "3" is still entered: "1." then
        // "1.2" then "1.23".
        QTest::addRow("German: second comma") << german << "qty"
                                              << "1,2,3"
                                              << "1.23"
                                              << "Only one \".\" in a number";
        // A typed "." uses up the one decimal point just as a translated comma does, so the later
        // comma is refused.
        QTest::addRow("German: comma after a point") << german << "amount"
                                                     << "1.5,0"
                                                     << "1.50"
                                                     << "Only one \".\" in a number";
        QTest::addRow("German: descriptions keep their comma") << german << "item"
                                                               << "Pens, blue"
                                                               << "Pens, blue"
                                                               << "";
    }

    void numberKeysAreEnteredOrExplained()
    {
        QFETCH(QString, locale);
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        QFETCH(QString, tip);
        // Set before the control is built, so that the control and its filter exist only under the
        // row's locale.
        QLocale::setDefault(QLocale(locale));
        if (control == "shipping") {
            QLineEdit edit;
            bool edited = false;
            InstallShippingEditKeyFilter(&edit, edited);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            QTest::keyClicks(&edit, keys);
            QCOMPARE(edit.text(), result);
            QCOMPARE(shownTip(), tip);
            return;
        }
        ItemsGrid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        // A control name other than "qty" and "amount" falls through to column 0, the description.
        const int col = control == "qty" ? 1 : control == "amount" ? 2 : 0;
        grid.view.setCurrentIndex(grid.form.items.index(0, col));
        // The editor is looked up again for every key: it appears with the first accepted key, and
        // after a refused one the next key must go to the view again.
        for (const QChar key : keys) {
            auto *editor = grid.view.viewport()->findChild<QLineEdit *>();
            QTest::keyClicks(editor ? static_cast<QWidget *>(editor) : &grid.view, QString(key));
        }
        auto *editor = grid.view.viewport()->findChild<QLineEdit *>();
        // No Return was sent, so an open editor still holds text the model lacks. Without an
        // editor the stored cell is compared; cell row 1 is model row 0.
        QCOMPARE(editor ? editor->text() : grid.form.items.cell(col, 1), result);
        QCOMPARE(shownTip(), tip);
    }

    // The keypad's decimal key types the locale's decimal point; in a number cell it is a ".".
    void keypadDecimalKeyEntersAPoint_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("key");
        // Both rows expect "3.5": the German keypad sends a comma and the English one a point.
        QTest::addRow("German keypad comma") << "de_DE" << int(Qt::Key_Comma);
        QTest::addRow("English keypad point") << "en_US" << int(Qt::Key_Period);
    }

    void keypadDecimalKeyEntersAPoint()
    {
        QFETCH(QString, locale);
        QFETCH(int, key);
        QLocale::setDefault(QLocale(locale));
        // The cursor of a line edit built with text stands at its end, so the keys are added after
        // the "3".
        QLineEdit edit("3");
        bool edited = false;
        InstallShippingEditKeyFilter(&edit, edited);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeypadModifier);
        QTest::keyClick(&edit, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(edit.text(), QString("3.5"));
        QVERIFY(edited);
    }

    void itemsGridColumns_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        // The second "." and the "$" are both refused in a quantity, which leaves "1.5".
        QTest::newRow("qty refuses second point and dollar") << 1 << "1.5.$"
                                                             << "1.5";
        QTest::newRow("qty refuses letters") << 1 << "4a2"
                                             << "42";
        // The "$" may stand between digits. The second "$" and the last "." are dropped, so
        // "12$3$.5." gives "12$3.5".
        QTest::newRow("amount one dollar anywhere") << 2 << "12$3$.5."
                                                    << "12$3.5";
        QTest::newRow("description takes anything") << 0 << "Pen, blue $2.50"
                                                    << "Pen, blue $2.50";
        QTest::newRow("total takes anything") << 3 << "abc"
                                              << "abc";
    }

    void itemsGridColumns()
    {
        QFETCH(int, col);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        ItemsGrid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        PlainInvoiceForm &form = grid.form;
        QTableView &view = grid.view;
        bool &edited = grid.edited;
        QCOMPARE(typeIntoCell(view, form.items, col, 1, keys), result);
        // typeIntoCell returns the editor's text from before the commit, so the model is checked
        // as well. The delegate commits on Return through the event loop, hence the retrying
        // comparison.
        QTRY_COMPARE(form.items.cell(col, 1), result);
        QVERIFY(edited);
    }

    void refusedFirstKeyOpensNoEditorAndLeavesTheFlag()
    {
        ItemsGrid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        PlainInvoiceForm &form = grid.form;
        QTableView &view = grid.view;
        bool &edited = grid.edited;
        // setCell takes column, then row with the fixed row counted; index takes model row, then
        // column. Both name the amount of the first line.
        form.items.setCell(2, 1, "$12");
        view.setCurrentIndex(form.items.index(0, 2));
        // An empty amount would accept this "$", as "$12.50" shows above. It is refused because
        // the stored text already has one, although no editor is open.
        QTest::keyClicks(&view, "$");
        QVERIFY(!view.viewport()->findChild<QLineEdit *>());
        QCOMPARE(form.items.cell(2, 1), QString("$12"));
        QVERIFY(!edited);
    }

    void backspaceAndDeletePassAndCountAsEdits()
    {
        ItemsGrid grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        PlainInvoiceForm &form = grid.form;
        QTableView &view = grid.view;
        bool &edited = grid.edited;
        form.items.setCell(1, 1, "15");
        view.setCurrentIndex(form.items.index(0, 1));
        view.edit(view.currentIndex());
        auto *editor = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Moves the cursor to the end and drops any selection; with "15" selected, Backspace would
        // clear it all instead of leaving "1".
        editor->end(false);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(editor->text(), QString("1"));
        QVERIFY(edited);
        // Cleared so that the next check proves Delete sets the flag by itself.
        edited = false;
        // Delete removes the character after the cursor, so the cursor has to stand before the
        // remaining "1".
        editor->home(false);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QString());
        QVERIFY(edited);
    }

    void taxGridPercentAndTickColumn()
    {
        PlainInvoiceForm form;
        QTableView view;
        view.setModel(&form.taxes);
        // The tax grid keeps its cell editor open on the current cell.
        view.setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed);
        bool edited = false;
        InstallTaxGridKeyFilter(&view, edited);
        view.show();
        // Waits for an active window, not just an exposed one, because typeIntoCell finds the open
        // editor through the application's focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // The second "." and the "%" are refused: "7.2.5%" leaves "7.25".
        QCOMPARE(typeIntoCell(view, form.taxes, 1, 1, "7.2.5%"), QString("7.25"));
        QCOMPARE(typeIntoCell(view, form.taxes, 0, 1, "GST"), QString("GST"));
        // A space on the tick box ticks it and counts as typing.
        edited = false;
        // Starts from "0" so that the "1" below can only come from the Space key.
        form.taxes.setCell(2, 1, "0");
        view.setCurrentIndex(form.taxes.index(0, 2));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(form.taxes.cell(2, 1), QString("1"));
        QVERIFY(edited);
    }

    void shippingEdit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        // The flag expected afterwards: a row whose only key is refused must leave it false.
        QTest::addColumn<bool>("edited");
        // The second "." and the second "$" are refused and "5" still goes in: "$1.2" becomes
        // "$1.25". The accepted keys set the flag.
        QTest::newRow("digits, one point, one dollar") << ""
                                                       << "$1.2.$5"
                                                       << "$1.25" << true;
        QTest::newRow("dollar refused when present") << "12$"
                                                     << "$"
                                                     << "12$" << false;
        QTest::newRow("minus refused") << ""
                                       << "-"
                                       << "" << false;
        QTest::newRow("point refused when present") << "0.5"
                                                    << "."
                                                    << "0.5" << false;
    }

    void shippingEdit()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        // This is the expected value; the flag the filter writes to is the separate variable
        // below.
        QFETCH(bool, edited);
        QLineEdit edit(start);
        bool flag = false;
        InstallShippingEditKeyFilter(&edit, flag);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), result);
        QCOMPARE(flag, edited);
    }
};

// The .moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same file.
TV_TEST_MAIN(KeyFilterTest)
#include "tst_key_filter.moc"
