/*
 * Checks GridModel, which keeps its texts by column and row and offers them to Qt's views as an
 * item model. The tests write through one side and read through the other, since cells are
 * addressed as column, row and model indexes as row, column. Heading rows are counted by the grid
 * but not by the model. Where a QAbstractItemModelTester is attached, it checks the model's
 * signals and indexes during the changes that follow.
 */
#include "invoice/grid_model.h"
#include "support/test_environment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tally;

class GridModelTest : public QObject
{
    Q_OBJECT
private slots:
    void cellsAndHeadingRow()
    {
        GridModel grid(4, 3, 1);
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setCell(0, 0, "Items");
        grid.setCell(2, 1, "$12.50");
        // Three grid rows less one heading row leave two. Model row 0 is therefore grid row 1,
        // which is why index(0, 2) and cell(2, 1) mean the same text.
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Items"));
        QCOMPARE(grid.data(grid.index(0, 2), Qt::DisplayRole).toString(), QString("$12.50"));
        QCOMPARE(grid.cell(2, 1), QString("$12.50"));
        // Out-of-range cells read as empty and ignore writes.
        QCOMPARE(grid.cell(9, 9), QString());
        // Column 4 and row 3 each lie just one past the end, the nearest writes that must be
        // ignored.
        grid.setCell(4, 0, "x");
        grid.setCell(0, 3, "x");
        QCOMPARE(grid.column(0), QStringList({"Items", "", ""}));
    }

    void shrinkingDropsRowsGrowingAddsEmptyOnes()
    {
        GridModel grid(2, 5, 1);
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int r = 0; r < 5; ++r)
            grid.setCell(0, r, QString::number(r));
        grid.setGridRowCount(2);
        QCOMPARE(grid.gridRowCount(), 2);
        QCOMPARE(grid.rowCount(), 1);
        // One grid row is the heading alone, so the view has no rows left, yet the heading text
        // survives.
        grid.setGridRowCount(1);
        QCOMPARE(grid.rowCount(), 0);
        grid.setGridRowCount(4);
        // Dropped texts do not return: of "0" to "4" only the heading is left, and the three new
        // rows are empty.
        QCOMPARE(grid.column(0), QStringList({"0", "", "", ""}));
        // A count of 0 removes the heading as well, so growing again starts with an empty one.
        grid.setGridRowCount(0);
        grid.setGridRowCount(2);
        QCOMPARE(grid.column(0), QStringList({"", ""}));
    }

    void setColumnEmptiesThenFillsFromTheTop()
    {
        GridModel grid(3, 4, 1);
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumn(1, {"a", "b", "c", "d"});
        grid.setColumn(1, {"Qty", "2"});
        // The "c" and "d" of the first call are gone, because a shorter list empties the cells it
        // does not reach.
        QCOMPARE(grid.column(1), QStringList({"Qty", "2", "", ""}));
        grid.setColumn(1, {"1", "2", "3", "4", "5", "6"}); // beyond the last row: dropped
        QCOMPARE(grid.column(1), QStringList({"1", "2", "3", "4"}));
    }

    void tickColumnShowsCheckBoxes()
    {
        GridModel grid(3, 3, 1);
        grid.setCheckColumn(2);
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setCell(2, 1, "1");
        grid.setCell(2, 2, "yes");
        QCOMPARE(grid.data(grid.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Only the text "1" shows as a tick; "yes" does not.
        QCOMPARE(grid.data(grid.index(1, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(grid.flags(grid.index(0, 2)) & Qt::ItemIsUserCheckable);
        // A click in the view arrives as a check state and is stored as the text "0" or "1".
        // Ticking the second row thus replaces its "yes".
        QVERIFY(grid.setData(grid.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(grid.cell(2, 1), QString("0"));
        QVERIFY(grid.setData(grid.index(1, 2), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(grid.cell(2, 2), QString("1"));
    }

    void fixedColumnIsNotEditable()
    {
        // With no heading row, model rows and grid rows have equal numbers, so all four lines
        // show.
        GridModel totals(2, 4, 0);
        totals.setFixedCols(1);
        QAbstractItemModelTester tester(&totals, QAbstractItemModelTester::FailureReportingMode::QtTest);
        totals.setCell(0, 0, "Subtotal");
        QCOMPARE(totals.rowCount(), 4);
        QVERIFY(!(totals.flags(totals.index(0, 0)) & Qt::ItemIsEditable));
        // A write through the model is refused in the fixed column, while setCell above could
        // still fill it.
        QVERIFY(!totals.setData(totals.index(0, 0), "x", Qt::EditRole));
        QVERIFY(totals.setData(totals.index(0, 1), "$1.00", Qt::EditRole));
        QCOMPARE(totals.cell(1, 0), QString("$1.00"));
    }

    void viewShowsHeadingAndEditsReachCells()
    {
        GridModel grid(2, 3, 1);
        grid.setCell(0, 0, "Tax");
        QTableView view;
        view.setModel(&grid);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.model()->headerData(0, Qt::Horizontal).toString(), QString("Tax"));
        view.setCurrentIndex(grid.index(0, 0));
        view.edit(grid.index(0, 0));
        // The open editor is a child of the view's viewport, so it is looked for there.
        auto *editor = view.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, "GST");
        QCOMPARE(editor->text(), QString("GST"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view may hand over the text only after the key press has returned, so the cell is
        // polled.
        QTRY_COMPARE(grid.cell(0, 1), QString("GST"));
    }
};

TV_TEST_MAIN(GridModelTest)
#include "tst_grid_model.moc"
