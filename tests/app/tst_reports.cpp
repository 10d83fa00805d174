#include "dialogs/accountant_export_dialog.h"
#include "dialogs/reported_invoices_model.h"
#include "dialogs/tax_report_window.h"
#include "storage/json_config.h"
#include "support/test_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

using namespace tally;
using tally::test::FindControl;
using tally::test::ReadFileBytes;

// The Reports menu through the real window, as a user works it.
class ReportsTest : public QObject, public test::WindowFixture
{
    Q_OBJECT

    struct Invoice
    {
        int number;
        QString date;
        QString customer;
        QString subtotal;
        bool pst; // GST 5 % always ticked; PST 7 % on some
        // Written as given, not worked out from the rates, so an invoice can hold a tax that
        // disagrees with them.
        QString storedTax;
        QString total;
    };

    // Calculated invoices of one item line each, as the program saves them.
    void writeArchive(const QList<Invoice> &invoices)
    {
        TJSONConfig store;
        store.setFilename(folder + "Projects.json");
        for (const Invoice &invoice : invoices) {
            const QString n = QString::number(invoice.number);
            store.WriteText(n + "/date", invoice.date);
            store.WriteText(n + "/customer_info", invoice.customer + "\r\nEmail: ap@example.test\r\n1 Main Street");
            // The first entry of a column is its heading, so the item is at index 1. The tax lists
            // below line up the same way, with GST at 1 and PST at 2.
            store.WriteTextList(n + "/items/item_column", {"Items", "Consulting"});
            store.WriteTextList(n + "/items/quantity_column", {"Qty", "1"});
            store.WriteTextList(n + "/items/amount_column", {"Amount", invoice.subtotal});
            store.WriteTextList(n + "/items/total_column", {"Total", invoice.subtotal});
            store.WriteTextList(n + "/taxes/name", {"Tax", "GST", "PST"});
            store.WriteTextList(n + "/taxes/percent", {"%", "5", "7"});
            // A tax is listed with its rate even when unticked; the 1 here is what makes it apply.
            store.WriteTextList(n + "/taxes/check", {"", "1", invoice.pst ? "1" : "0"});
            store.WriteText(n + "/shipping", "$0.00");
            store.WriteTextList(n + "/totals", {invoice.subtotal, invoice.storedTax, "$0.00", invoice.total});
        }
        store.Flush();
    }

    static QStringList rowTexts(QTableWidget *table, int row)
    {
        // Needs an item in each cell of the row, as item() gives null for a cell without one.
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(row, column)->text();
        return texts;
    }

    TaxReportWindow *openReport()
    {
        // The shortcut needs an active window, so activation comes first. Null tells the caller
        // that the window stayed inactive or no report opened.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // A hidden report can still be a child of the window, so only a visible one is taken.
        for (TaxReportWindow *window : form->findChildren<TaxReportWindow *>())
            if (window->isVisible())
                return window;
        return nullptr;
    }

private slots:
    void init()
    {
        // Comes before writeArchive because it empties the configuration folder and sets folder,
        // from which the archive's path is built.
        startWindow();
        // 1 and 2 in the third quarter; 3 has a stale tax; 4 is in the fourth quarter; 5 has no
        // readable date.
        writeArchive({{1, "July 3, 2026", "Acme", "$100.00", false, "$5.00", "$105.00"},
                      {2, "2026-08-15", "Bolt", "$200.00", true, "$24.00", "$224.00"},
                      {3, "September 30, 2026", "Acme", "$50.00", false, "$9.99", "$59.99"},
                      {4, "October 1, 2026", "Bolt", "$1000.00", true, "$120.00", "$1120.00"},
                      {5, "soon", "Cole", "$10.00", false, "$0.50", "$10.50"}});
    }
    void cleanup() { closeWindow(); }

    void taxAndSalesReport();
    void exportForAccountantRemembersTheCodes();
};

void ReportsTest::taxAndSalesReport()
{
    TaxReportWindow *report = openReport();
    QVERIFY(report);
    QCOMPARE(report->windowTitle(), QStringLiteral("Tax and Sales Report"));
    // Both ends belong to the period: invoice 3 of September 30 counts, invoice 4 of October 1
    // does not.
    report->setPeriod({QDate(2026, 7, 1), QDate(2026, 9, 30)});

    // By hand: GST 5 % on 100 + 200 + 50 = 350 is 17.50; PST 7 % on 200 is 14.00. Invoice 3's
    // stored tax ($9.99) is not its 5 % of $50.00 ($2.50): counted as computed, listed apart.
    auto *taxes = FindControl<QTableWidget>(report, "TaxTable");
    QCOMPARE(taxes->rowCount(), 2);
    QCOMPARE(rowTexts(taxes, 0), QStringList({"GST", "5", "$350.00", "$17.50", "3"}));
    QCOMPARE(rowTexts(taxes, 1), QStringList({"PST", "7", "$200.00", "$14.00", "1"}));
    auto *totals = FindControl<QTableWidget>(report, "TotalsTable");
    QCOMPARE(rowTexts(totals, 0), QStringList({"Sales excluding tax", "$350.00"}));
    QCOMPARE(rowTexts(totals, 1), QStringList({"Zero-rated sales", "$0.00"}));
    // This is 17.50 + 14.00; with invoice 3's stored tax it would be 5.00 + 24.00 + 9.99 = 38.99.
    QCOMPARE(rowTexts(totals, 3), QStringList({"Tax", "$31.50"}));
    QCOMPARE(rowTexts(totals, 4), QStringList({"Total invoiced", "$381.50"}));
    QCOMPARE(rowTexts(totals, 5), QStringList({"Invoices", "3"}));
    QCOMPARE(report->counted().rowCount(), 3);
    QList<int> apart;
    // The two lists overlap: invoice 3 is counted and also listed apart, while 5 is only listed
    // apart because no date places it in the period. Invoice 4 is in neither.
    for (int row = 0; row < report->apart().rowCount(); ++row)
        apart << report->apart().numberAt(row);
    QCOMPARE(apart, QList<int>({3, 5}));

    // Export CSV... writes what is shown.
    prompts->savePaths = {folder + "q3.csv"};
    FindControl<QPushButton>(report, "ExportCsvBtn")->click();
    const QByteArray csv = ReadFileBytes(folder + "q3.csv");
    // Amounts are written without the dollar sign, and an empty line parts the taxes from the
    // totals. Only the start of the file is compared.
    QVERIFY2(csv.startsWith("Tax,Rate %,Taxable amount,Tax amount,Invoices\r\nGST,5,350.00,17.50,3\r\n"
                            "PST,7,200.00,14.00,1\r\n\r\nSales excluding tax,350.00\r\n"),
             csv);

    prompts->savePaths = {folder + "q3.pdf"};
    FindControl<QPushButton>(report, "ExportPdfBtn")->click();
    QVERIFY(ReadFileBytes(folder + "q3.pdf").startsWith("%PDF-"));

    // Print... sends the report's pages, with ink on them, to the chosen printer.
    FindControl<QPushButton>(report, "PrintBtn")->click();
    QVERIFY(!printer->sheets.empty());
    const QImage &first = printer->sheets.front();
    bool ink = false;
    for (int y = 0; y < first.height() && !ink; y += 4) {
        for (int x = 0; x < first.width() && !ink; x += 4)
            ink = qGray(first.pixel(x, y)) < 128;
    }
    QVERIFY(ink);

    // On the payment basis nothing was paid, so nothing counts.
    auto *basis = report->findChild<QComboBox *>("BasisCombo");
    QVERIFY(basis);
    basis->setCurrentIndex(1);
    QCOMPARE(report->shown().basis, ReportBasis::PaymentDate);
    QCOMPARE(report->counted().rowCount(), 0);
    // Back to the first basis, because the list must hold invoices again for the row selected
    // below.
    basis->setCurrentIndex(0);

    // Enter opens the selected invoice and closes the report.
    auto *list = FindControl<QTableView>(report, "CountedList");
    list->setFocus();
    list->selectRow(1);
    // Read before Enter is pressed, because opening the invoice closes the report.
    const int number = report->counted().numberAt(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(form->invoiceNumber(), number);
    QTRY_VERIFY(!report->isVisible());
}

void ReportsTest::exportForAccountantRemembersTheCodes()
{
    prompts->savePaths = {folder + "xero.csv"};
    // This only queues the work; it runs once the trigger below has opened the dialog.
    onDialog<AccountantExportDialog>([this](AccountantExportDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export for Accountant"));
        dialog.setFormat(ExportFormat::Xero);
        dialog.setPeriod({QDate(2026, 7, 1), QDate(2026, 12, 31)});
        // The tax names of the period, each standing for itself until given a code.
        QTableWidget &codes = dialog.codes();
        QStringList names;
        for (int row = 0; row < codes.rowCount(); ++row)
            names << codes.item(row, 0)->text();
        // One row for each combination of taxes, not for each tax: invoices 1 and 3 bear GST
        // alone, 2 and 4 bear both.
        QCOMPARE(names, QStringList({"GST", "GST + PST"}));
        codes.item(0, 1)->setText("OUTPUT");
        codes.item(1, 1)->setText("OUTPUT2");
        dialog.account().setText("200");
        FindControl<QPushButton>(&dialog, "ExportBtn")->click();
    });
    form->findChild<QAction *>("MenuExportForAccountant")->trigger();
    QVERIFY(!QApplication::activeModalWidget());
    // Invoices 1 to 4 fall between July and December; 5 has no readable date and is left out.
    QVERIFY2(prompts->asked.last().contains("4 invoice(s) written"), qPrintable(prompts->asked.last()));
    const QByteArray xero = ReadFileBytes(folder + "xero.csv");
    // The comma after OUTPUT keeps OUTPUT2 from satisfying the first check.
    QVERIFY2(xero.contains(",200,OUTPUT,") && xero.contains(",200,OUTPUT2,"), xero);
    const QByteArray remembered = ReadFileBytes(folder + "Export.json");
    QVERIFY2(remembered.contains("OUTPUT2") && remembered.contains("\"200\""), remembered);

    // The next export offers what was remembered.
    onDialog<AccountantExportDialog>([](AccountantExportDialog &dialog) {
        dialog.setFormat(ExportFormat::Xero);
        QCOMPARE(dialog.account().text(), QStringLiteral("200"));
        QCOMPARE(dialog.codes().item(0, 1)->text(), QStringLiteral("OUTPUT"));
        // Ends the dialog without an export, so that the trigger below can return.
        dialog.reject();
    });
    form->findChild<QAction *>("MenuExportForAccountant")->trigger();
}

TV_TEST_MAIN(ReportsTest)
#include "tst_reports.moc"
