// The Open Invoice list's model, run under Qt's model tester while it sorts, filters and
// loses rows.

#include "dialogs/archive_list_model.h"
#include "support/test_environment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

using namespace tally;

namespace {

// Chosen so that sorting by text would fail: 10 would come before 2 and "$10.00" before "$9.50".
// Number 10 has neither a readable date nor an amount, and "ACME North" differs from "Acme" in
// case.
std::vector<ArchiveEntry> Entries()
{
    return {
        {1, "March 5, 2021", "Acme", "$10.00"},
        {2, "January 30, 2020", "bolt & Co", "$9.50"},
        {10, "not a date", "Cog Ltd", "ask"},
        {3, "December 1, 2020", "ACME North", "$100.00"},
    };
}

// Reads the numbers row by row, so the result shows both which rows are visible and their order.
QList<int> Numbers(const ArchiveListModel &model)
{
    QList<int> numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers << model.numberAt(row);
    return numbers;
}

} // namespace

class ArchiveListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void sortsByValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("numbers");
        // Numbers and totals by their value, dates by the day, words before what is no amount.
        QTest::addRow("number up") << int(ArchiveListModel::NumberCol) << int(Qt::AscendingOrder)
                                   << QList<int> {1, 2, 3, 10};
        QTest::addRow("number down") << int(ArchiveListModel::NumberCol) << int(Qt::DescendingOrder)
                                     << QList<int> {10, 3, 2, 1};
        // The entry without a readable date comes first, then January 2020, December 2020 and
        // March 2021.
        QTest::addRow("date up") << int(ArchiveListModel::DateCol) << int(Qt::AscendingOrder)
                                 << QList<int> {10, 2, 3, 1};
        // Case is ignored: by character code, "ACME North" would come before "Acme", and "bolt &
        // Co" after "Cog Ltd".
        QTest::addRow("customer up") << int(ArchiveListModel::CustomerCol) << int(Qt::AscendingOrder)
                                     << QList<int> {1, 3, 2, 10};
        // 9.50, 10.00, 100.00, and last "ask", which is no amount.
        QTest::addRow("total up") << int(ArchiveListModel::TotalCol) << int(Qt::AscendingOrder)
                                  << QList<int> {2, 1, 3, 10};
    }
    void sortsByValue()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, numbers);
        ArchiveListModel model(Entries());
        // Created before the sort, so that it checks the signals the model sends while its rows
        // move. In this mode a broken model rule fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(Numbers(model), numbers);
    }

    // Goes through one model step by step, so each check depends on the sort, filter and removals
    // before it.
    void filtersAndRemoves()
    {
        ArchiveListModel model(Entries());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sort(ArchiveListModel::NumberCol, Qt::AscendingOrder);
        QCOMPARE(model.columnCount(), 8);
        // Without a payment book the payment columns stay empty.
        QCOMPARE(model.headerData(ArchiveListModel::StatusCol, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Status"));
        QCOMPARE(model.data(model.index(0, ArchiveListModel::StatusCol), Qt::DisplayRole).toString(), QString());
        QCOMPARE(model.headerData(ArchiveListModel::TotalCol, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Total"));
        QCOMPARE(model.data(model.index(1, ArchiveListModel::CustomerCol), Qt::DisplayRole).toString(),
                 QString("bolt & Co"));

        model.setFilter("acme");
        QCOMPARE(Numbers(model), (QList<int> {1, 3}));
        // Rows are counted among the visible ones: 3 is in row 1 because 2 is filtered out, and a
        // hidden number gives -1.
        QCOMPARE(model.rowOf(3), 1);
        QCOMPARE(model.rowOf(2), -1);
        // A filter never matches across two columns.
        model.setFilter("acme\nmarch");
        QCOMPARE(model.rowCount(), 0);

        // Removes a row while the filter is on, so the model has to keep the visible and the
        // hidden rows in step.
        model.setFilter("acme");
        model.removeNumber(1);
        QCOMPARE(Numbers(model), (QList<int> {3}));
        // Clearing the filter brings back the hidden rows in the sort order set at the start.
        // Number 1 stays away, so it was really removed and not just hidden.
        model.setFilter(QString());
        QCOMPARE(Numbers(model), (QList<int> {2, 3, 10}));
        // Removing a number that is not in the list changes nothing.
        model.removeNumber(42);
        QCOMPARE(model.rowCount(), 3);
    }
};

TV_TEST_MAIN(ArchiveListModelTest)
#include "tst_archive_list_model.moc"
