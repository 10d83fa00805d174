#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

namespace tally {

// One item line of an archived invoice, as the grid would show it.
struct ArchivedItem
{
    QString description, quantity, amount, total;
};

// A tax that counts on an archived invoice: named, with a percentage, and ticked.
struct ArchivedTax
{
    QString name, percent;
};

// One item line's cells as they stand in the archive, as UTF-8: for a reader that writes them
// out again, with no texts made of them in between. They are valid only while the invoice is
// being taken.
struct ArchivedItemCells
{
    std::string_view description, quantity, amount, total;
};

// What a report or an export reads of one archived invoice.
struct ArchivedInvoice
{
    int number = 0;
    QString date;
    QString customerInfo; // lines joined by CR LF, as stored
    QString shippingInfo;
    QString shipping; // the Shipping box as stored
    QStringList totals; // Subtotal, Tax Total, Shipping, Total
    std::vector<ArchivedTax> taxes; // the ticked taxes with a name and a percentage, in grid order
    std::vector<ArchivedItem> items; // the grid's rows below the heading, up to the last one stored
    std::vector<ArchivedItemCells> itemCells; // the same rows, when asked for as cells

    QString total(int row) const { return row < totals.size() ? totals.at(row) : QString(); }
};

// The parts of an invoice a reader wants beyond its number, date and totals, which come always.
enum ArchivedParts : unsigned {
    ArchivedBlocks = 1, // the customer and shipping blocks
    ArchivedTaxes = 2,
    ArchivedItems = 4,
    ArchivedShipping = 8,
    ArchivedItemsAsCells = 16, // the items as UTF-8 cells rather than texts
    ArchivedCustomerLine = 32, // the customer block's first line alone, as customerInfo
    ArchivedCustomer = 64, // the customer block alone, without the shipping block
};

// Passes every archived invoice to take, in archive order, while the archive loads: one pass
// over the file, and only the parts asked for are decoded. Members missing from an invoice
// read as loading it would read them. A missing archive holds none; a damaged one raises the
// store's error.
//
// With wanted, an invoice whose date text it refuses is not passed on, and what follows its
// date in the file is not decoded: a report of one quarter reads the other quarters' invoices
// no further than their dates. With wantedNumber, an invoice whose number it refuses is not
// passed on and none of it is decoded: a report on the payment date reads only the invoices
// paid in its period. wantedNumber is asked as each invoice starts, so its answer may change
// while the archive is read.
void ReadArchivedInvoices(const QString &archiveFile, unsigned parts,
                          const std::function<void(const ArchivedInvoice &)> &take,
                          const std::function<bool(const QString &date)> &wanted = {},
                          const std::function<bool(int number)> &wantedNumber = {});

} // namespace tally
