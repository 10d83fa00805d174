#include "app/key_filter.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tally;

namespace {

// The item grid on screen with its key filter, editing as the window's grid does.
struct ItemsGrid
{
    PlainInvoiceForm form;
    QTableView view;
    bool edited = false;

    ItemsGrid()
    {
        view.setModel(&form.items);
        view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
        InstallItemsGridKeyFilter(&view, edited);
        view.show();
    }
};

} // namespace

class KeyFilterTest : public QObject
{
    Q_OBJECT

    // Types into a cell of a real grid the way a user does: select it, then type.
    static QString typeIntoCell(QTableView &view, GridModel &grid, int col, int row, const QString &keys)
    {
        const QModelIndex index = grid.index(row - grid.fixedRows(), col);
        view.setCurrentIndex(index);
        // A grid that always shows its editor has one open already; otherwise the first key opens it.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        const bool alreadyOpen = editor && editor->parentWidget() == view.viewport();
        if (!alreadyOpen) {
            QTest::keyClicks(&view, keys.left(1));
            editor = view.viewport()->findChild<QLineEdit *>();
        }
        if (editor) {
            QTest::keyClicks(editor, alreadyOpen ? keys : keys.mid(1));
            const QString typed = editor->text();
            QTest::keyClick(editor, Qt::Key_Return);
            const auto closed = [&] { return !view.viewport()->findChild<QLineEdit *>() || !editor->isVisible(); };
            if (!QTest::qWaitFor(closed))
                return QStringLiteral("<editor stayed open>");
            return typed;
        }
        return grid.cell(col, row);
    }

private slots:
    void itemsGridColumns_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        QTest::newRow("qty refuses second point and dollar") << 1 << "1.5.$"
                                                             << "1.5";
        QTest::newRow("qty refuses letters") << 1 << "4a2"
                                             << "42";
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
        form.items.setCell(2, 1, "$12");
        view.setCurrentIndex(form.items.index(0, 2));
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
        editor->end(false);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(editor->text(), QString("1"));
        QVERIFY(edited);
        edited = false;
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
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCOMPARE(typeIntoCell(view, form.taxes, 1, 1, "7.2.5%"), QString("7.25"));
        QCOMPARE(typeIntoCell(view, form.taxes, 0, 1, "GST"), QString("GST"));
        // A space on the tick box ticks it and counts as typing.
        edited = false;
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
        QTest::addColumn<bool>("edited");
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

TV_TEST_MAIN(KeyFilterTest)
#include "tst_key_filter.moc"
