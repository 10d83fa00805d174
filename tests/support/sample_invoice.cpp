/*
 * Builds invoice data that is the same on every run: amounts are computed from the item index,
 * summed in whole cents and turned to text by CentsText, so no floating-point rounding enters the
 * totals. SampleSnapshot fills a snapshot directly, while the two SaveDatedInvoice overloads go
 * through one template that sets a number and a date on a form and passes it to SaveInvoice.
 */
#include "support/sample_invoice.h"

#include "storage/archive.h"
#include "support/plain_invoice_form.h"

namespace tally::test {

QString CentsText(long cents)
{
    // The remainder is padded to two digits, so 1205 gives "$12.05" and not "$12.5".
    return QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

TInvoiceDate SampleSnapshot(int items)
{
    static const char *const goods[] = {"Oak desk, 160 x 80 cm",
                                        "Office chair with arm rests",
                                        "Monitor arm",
                                        "USB-C docking station",
                                        "Desk lamp, warm white",
                                        "Cable tray",
                                        "Filing cabinet, three drawers",
                                        "Whiteboard 120 x 90 cm",
                                        "Assembly and delivery to the third floor",
                                        "Ergonomic keyboard"};
    TInvoiceDate s;
    s.InvoiceNumber = QStringLiteral("1042");
    s.InvoiceDateText = QStringLiteral("2024-03-18");
    s.FontName = QStringLiteral("Sans");
    s.FontSize = 10;
    s.CompanyInfo = {QStringLiteral("Northwind Office Supply"), QStringLiteral("12 Harbour Road"),
                     QStringLiteral("Portsmouth PO1 3AX"), QStringLiteral("Phone: 023 9200 1234")};
    s.CustomerInfo = {QStringLiteral("Blue Heron Architects"), QStringLiteral("Attn. Maria Lindqvist"),
                      QStringLiteral("4 Quay Street"), QStringLiteral("Southampton SO14 2AQ")};
    s.ShippingInfo = {QStringLiteral("Blue Heron Architects"), QStringLiteral("Site office, Unit 7"),
                      QStringLiteral("Ocean Village, Southampton SO14 3TJ")};
    long cents = 0;
    for (int i = 0; i < items; ++i) {
        // Because 7 and 12 share no factor, quantities run through all of 1 to 12 before
        // repeating. Item 1 gets 8 pieces at 5029 cents, a line of 40232.
        const int quantity = 1 + (i * 7) % 12;
        const long unit = 1250 + (i * 3779) % 48000;
        const long line = quantity * unit;
        cents += line;
        s.Items.push_back(
            {QString::fromLatin1(goods[i % 10]), QString::number(quantity), CentsText(unit), CentsText(line)});
    }
    // Integer division drops the fraction of a cent: two items make 41482, a tax of 8296 and, with
    // shipping, a total of 54278.
    const long tax = cents / 5;
    s.Subtotal = CentsText(cents);
    s.TaxTotal = CentsText(tax);
    s.Shipping = QStringLiteral("$45.00");
    // 4500 is the shipping text above in cents; the two must change together.
    s.Total = CentsText(cents + tax + 4500);
    s.TaxesSummary = {{QStringLiteral("VAT"), QStringLiteral("20%"), CentsText(tax)}};
    s.FinalText = {QStringLiteral("Thank you for your order. Payment is due within 30 days of the invoice date; "
                                  "please quote the invoice number with your payment."),
                   QStringLiteral("Bank: Solent Savings, sort code 12-34-56, account 87654321.")};
    return s;
}

namespace {

// Archive is a path or a TJSONConfig, and its type decides which SaveInvoice call is made.
template<typename Archive> void SaveDated(Archive &archive, int number, const QString &date)
{
    PlainInvoiceForm form;
    form.number = number;
    form.setDateText(date);
    SaveInvoice(archive, form);
}

} // namespace

void SaveDatedInvoice(const QString &archive, int number, const QString &date)
{
    SaveDated(archive, number, date);
}

void SaveDatedInvoice(TJSONConfig &archive, int number, const QString &date)
{
    SaveDated(archive, number, date);
}

} // namespace tally::test
