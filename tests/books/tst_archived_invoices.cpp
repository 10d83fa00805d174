#include "books/archived_invoices.h"
#include "invoice/invoice_design.h"
#include "storage/json_config.h"
#include "storage/store_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;

class TestArchivedInvoices : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatLoadingWouldShow();
    void decodesOnlyThePartsAskedFor();
    void missingAndDamagedArchives();
};

namespace {

std::vector<ArchivedInvoice> ReadAll(const QString &file, unsigned parts)
{
    std::vector<ArchivedInvoice> invoices;
    ReadArchivedInvoices(file, parts, [&](const ArchivedInvoice &invoice) { invoices.push_back(invoice); });
    return invoices;
}

} // namespace

void TestArchivedInvoices::readsWhatLoadingWouldShow()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    {
        TJSONConfig store;
        store.setFilename(file);
        store.WriteText("7/date", "May 1, 2026");
        store.WriteText("7/customer_info", "Acme\r\nEmail: a@acme.test");
        store.WriteTextList("7/items/item_column", {"Items", "Bolts", "", "Nuts"});
        store.WriteTextList("7/items/quantity_column", {"Qty", "2", "", "1"});
        store.WriteTextList("7/items/amount_column", {"Amount", "$1.50", "", "$4.00"});
        store.WriteTextList("7/items/total_column", {"Total", "$3.00", "", "$4.00"});
        // GST counts; PST is not ticked; the third is ticked without a percentage, the fourth
        // ticked without a name: neither counts, as Calculate counts them.
        store.WriteTextList("7/taxes/name", {"Tax", "GST", "PST", "HST", ""});
        store.WriteTextList("7/taxes/percent", {"%", "5", "7", "", "3"});
        store.WriteTextList("7/taxes/check", {"", "1", "0", "1", "1"});
        store.WriteText("7/shipping", "$2.00");
        store.WriteTextList("7/totals", {"$7.00", "$0.35", "$2.00", "$9.35"});
        store.WriteText("notes/date", "no invoice");
        store.WriteText("3/date", "2026-01-02"); // nothing else: the defaults of a load
        store.Flush();
    }
    const std::vector<ArchivedInvoice> invoices
        = ReadAll(file, ArchivedBlocks | ArchivedTaxes | ArchivedItems | ArchivedShipping);
    QCOMPARE(invoices.size(), std::size_t(2));

    const ArchivedInvoice &seven = invoices[0];
    QCOMPARE(seven.number, 7);
    QCOMPARE(seven.date, QString("May 1, 2026"));
    QCOMPARE(seven.customerInfo, QString("Acme\r\nEmail: a@acme.test"));
    QCOMPARE(seven.shippingInfo, DefaultShippingInfo);
    QCOMPARE(seven.shipping, QString("$2.00"));
    QCOMPARE(seven.totals, QStringList({"$7.00", "$0.35", "$2.00", "$9.35"}));
    QCOMPARE(seven.taxes.size(), std::size_t(1));
    QCOMPARE(seven.taxes[0].name, QString("GST"));
    QCOMPARE(seven.taxes[0].percent, QString("5"));
    QCOMPARE(seven.items.size(), std::size_t(3));
    QCOMPARE(seven.items[0].description, QString("Bolts"));
    QCOMPARE(seven.items[0].quantity, QString("2"));
    QCOMPARE(seven.items[2].amount, QString("$4.00"));
    QVERIFY(seven.items[1].description.isEmpty());

    const ArchivedInvoice &three = invoices[1];
    QCOMPARE(three.number, 3);
    QCOMPARE(three.customerInfo, DefaultCustomerInfo);
    QVERIFY(three.taxes.empty());
    QVERIFY(three.items.empty());
    QCOMPARE(three.total(TotalRow), QString());
}

void TestArchivedInvoices::decodesOnlyThePartsAskedFor()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Projects.json");
    {
        TJSONConfig store;
        store.setFilename(file);
        store.WriteText("1/customer_info", "Acme");
        store.WriteTextList("1/taxes/name", {"Tax", "GST"});
        store.WriteTextList("1/taxes/percent", {"%", "5"});
        store.WriteTextList("1/taxes/check", {"", "1"});
        store.WriteTextList("1/items/item_column", {"Items", "Bolts"});
        store.Flush();
    }
    const ArchivedInvoice bare = ReadAll(file, 0).at(0);
    QVERIFY(bare.customerInfo.isEmpty());
    QVERIFY(bare.taxes.empty());
    QVERIFY(bare.items.empty());
    const ArchivedInvoice taxes = ReadAll(file, ArchivedTaxes).at(0);
    QCOMPARE(taxes.taxes.size(), std::size_t(1));
    QVERIFY(taxes.items.empty());
}

void TestArchivedInvoices::missingAndDamagedArchives()
{
    QTemporaryDir dir;
    QVERIFY(ReadAll(dir.filePath("Projects.json"), ArchivedItems).empty());
    QFile damaged(dir.filePath("Damaged.json"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ \"1\" : { \"date\" : ");
    damaged.close();
    QVERIFY_THROWS_EXCEPTION(StoreError, ReadAll(damaged.fileName(), 0));
}

QTEST_GUILESS_MAIN(TestArchivedInvoices)
#include "tst_archived_invoices.moc"
