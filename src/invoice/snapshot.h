#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

using TArrayOfString = QStringList;

// One printed item line, the four cell texts of one item row as they stand.
struct TInvoiceItem
{
    QString Description;
    QString Quantity;
    QString Amount;
    QString LineTotal;
};
using TInvoiceItems = std::vector<TInvoiceItem>;

// One line of the tax summary.
struct TInvoiceTaxSummary
{
    QString TaxName;
    QString Percent; // "5%"
    QString TaxAmount; // money text
};
using TInvoiceTaxesSummary = std::vector<TInvoiceTaxSummary>;

// The print snapshot: everything the page renderer needs, as texts ready for printing.
// The name is historical; it holds the whole invoice, not only its date.
struct TInvoiceDate
{
    QString InvoiceNumber;
    QString InvoiceDateText;
    QString TaxTotal;
    QString Subtotal;
    QString Shipping;
    QString Total;
    QString FontName;
    qint32 FontSize = 0;
    TArrayOfString CompanyInfo;
    TArrayOfString CustomerInfo;
    TArrayOfString ShippingInfo;
    TArrayOfString FinalText;
    TInvoiceItems Items;
    TInvoiceTaxesSummary TaxesSummary;
    QImage Logo; // the logo on white; a null image when there is none
};

} // namespace tally
