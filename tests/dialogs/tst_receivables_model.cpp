// The Receivables window's list of open invoices, run under Qt's model tester while it sorts
// and is given other rows.

#include "books/cents.h"
#include "dialogs/receivables_model.h"
#include "support/test_environment.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

using namespace tally;

namespace {

// Builds four invoices with known figures, hands them to a ReceivablesModel by pointer and
// compares the order of the rows it shows with orders worked out by hand. Standing derives
// balance, due date and status from a few inputs, Rows fixes the sample, and Numbers reads the
// shown order back as invoice numbers. The tests then sort once from a fresh model, sort twice in
// a row, and swap the rows under a chosen sort. A model tester is attached before the rows are
// set, so it watches the changes that follow.
InvoiceStanding Standing(int number, const QDate &day, const QString &customer, qint64 total, qint64 paid)
{
    InvoiceStanding standing;
    standing.number = number;
    standing.date = day.toString(Qt::ISODate);
    standing.day = day;
    standing.customer = customer;
    standing.hasTotal = true;
    standing.total = total;
    standing.paid = paid;
    standing.balance = total - paid;
    standing.due = day.addDays(30);
    // A fixed day instead of today's date keeps the overdue figures the same whenever the test
    // runs.
    const QDate asOf(2026, 12, 16);
    // Invoice 4 of 1 October falls due on 31 October, 46 days before 16 December; invoice 7 of 20
    // November falls due on 20 December and counts 0. An invoice due on the day itself is not
    // overdue either.
    standing.daysOverdue = standing.due < asOf ? static_cast<int>(standing.due.daysTo(asOf)) : 0;
    standing.status = standing.daysOverdue > 0 ? PaymentStatus::Overdue : PaymentStatus::Unpaid;
    return standing;
}

// In archive order, not by number; 4 and 9 paid the same, 2 and 9 owe the same.
std::vector<InvoiceStanding> Rows()
{
    return {
        Standing(4, QDate(2026, 10, 1), "Beta", 5000, 1000),
        Standing(2, QDate(2026, 12, 1), "Alder", 3000, 0),
        Standing(9, QDate(2026, 9, 1), "Acme", 4000, 1000),
        Standing(7, QDate(2026, 11, 20), "Gamma", 12000, 500),
    };
}

QList<int> Numbers(const ReceivablesModel &model)
{
    QList<int> numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers << model.numberAt(row);
    return numbers;
}

} // namespace

class ReceivablesModelTest : public QObject
{
    Q_OBJECT

private slots:
    void sortsByValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("numbers");
        // Equal values keep the order they were listed in (by number), either way round.
        QTest::addRow("number up") << int(ReceivablesModel::NumberCol) << int(Qt::AscendingOrder)
                                   << QList<int> {2, 4, 7, 9};
        QTest::addRow("number down") << int(ReceivablesModel::NumberCol) << int(Qt::DescendingOrder)
                                     << QList<int> {9, 7, 4, 2};
        QTest::addRow("date up") << int(ReceivablesModel::DateCol) << int(Qt::AscendingOrder)
                                 << QList<int> {9, 4, 7, 2};
        QTest::addRow("customer up") << int(ReceivablesModel::CustomerCol) << int(Qt::AscendingOrder)
                                     << QList<int> {9, 2, 4, 7};
        QTest::addRow("due down") << int(ReceivablesModel::DueCol) << int(Qt::DescendingOrder)
                                  << QList<int> {2, 7, 4, 9};
        // Invoices 2 and 7 are not yet due and tie at 0 days, so they stay in number order; 4
        // follows with 46 days and 9 with 76.
        QTest::addRow("days overdue up") << int(ReceivablesModel::DaysOverdueCol) << int(Qt::AscendingOrder)
                                         << QList<int> {2, 7, 4, 9};
        QTest::addRow("total up") << int(ReceivablesModel::TotalCol) << int(Qt::AscendingOrder)
                                  << QList<int> {2, 9, 4, 7};
        QTest::addRow("paid up, ties as they came")
            << int(ReceivablesModel::PaidCol) << int(Qt::AscendingOrder) << QList<int> {2, 7, 4, 9};
        // Reversing the ascending result would give 9 before 4. A descending sort must still leave
        // the tied pair as listed, 4 before 9.
        QTest::addRow("paid down, ties as they came")
            << int(ReceivablesModel::PaidCol) << int(Qt::DescendingOrder) << QList<int> {4, 9, 7, 2};
        QTest::addRow("balance up, ties as they came")
            << int(ReceivablesModel::BalanceCol) << int(Qt::AscendingOrder) << QList<int> {2, 9, 4, 7};
    }
    void sortsByValue()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, numbers);
        const std::vector<InvoiceStanding> rows = Rows();
        ReceivablesModel model;
        // Reports broken model rules as failures of the running test. Declared after the model, it
        // is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStandings(&rows);
        // Given in archive order, the rows are listed by number until sorted otherwise.
        QCOMPARE(Numbers(model), (QList<int> {2, 4, 7, 9}));
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(Numbers(model), numbers);
        // Each row shows its own invoice's figures.
        for (int row = 0; row < model.rowCount(); ++row) {
            // The comparison above leaves the test on a mismatch, so here numbers has one entry
            // for each row, and its values all come from Rows().
            const auto found = std::find_if(rows.begin(), rows.end(),
                                            [&](const InvoiceStanding &s) { return s.number == numbers[row]; });
            QCOMPARE(model.index(row, ReceivablesModel::NumberCol).data().toString(), QString::number(found->number));
            QCOMPARE(model.index(row, ReceivablesModel::CustomerCol).data().toString(), found->customer);
            QCOMPARE(model.index(row, ReceivablesModel::BalanceCol).data().toString(), CentsText(found->balance));
        }
    }

    void sortsOnFromTheOrderShown()
    {
        const std::vector<InvoiceStanding> rows = Rows();
        ReceivablesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStandings(&rows);
        // Shows 9, 7, 4, 2, so the tied pair enters the next sort with 9 first. A tie broken by
        // number would give 4 before 9 instead.
        model.sort(ReceivablesModel::NumberCol, Qt::DescendingOrder);
        // Paid: 4 and 9 tie, and keep the order they were shown in, 9 before 4.
        model.sort(ReceivablesModel::PaidCol, Qt::AscendingOrder);
        QCOMPARE(Numbers(model), (QList<int> {2, 7, 9, 4}));
    }

    void takesOtherRowsSortedAsBefore()
    {
        std::vector<InvoiceStanding> rows = Rows();
        ReceivablesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStandings(&rows);
        model.sort(ReceivablesModel::TotalCol, Qt::DescendingOrder);
        QCOMPARE(Numbers(model), (QList<int> {7, 4, 9, 2}));

        // The vector is changed only while the model has been given none: push_back may move its
        // elements and erase shifts them, which would leave pointers into it stale.
        model.setStandings(nullptr);
        QCOMPARE(model.rowCount(), 0);
        // With no rows, row 0 is already out of range, and 0 stands for no invoice.
        QCOMPARE(model.numberAt(0), 0);
        rows.push_back(Standing(12, QDate(2026, 12, 10), "Delta", 4500, 0));
        rows.erase(rows.begin());
        model.setStandings(&rows);
        // No sort call comes after the new rows, so the descending total must have been kept:
        // 12000, 4500, 4000, 3000. The new invoice 12 lands second, and invoice 4 is gone.
        QCOMPARE(Numbers(model), (QList<int> {7, 12, 9, 2}));
        QCOMPARE(model.index(1, ReceivablesModel::TotalCol).data().toString(), QStringLiteral("$45.00"));
        // Four rows end at index 3, so 4 is the first index past the end.
        QCOMPARE(model.numberAt(4), 0);
        QCOMPARE(model.numberAt(-1), 0);
    }
};

TV_TEST_MAIN(ReceivablesModelTest)
#include "tst_receivables_model.moc"
