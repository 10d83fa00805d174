#pragma once

#include "invoice/grid_model.h"

#include <QString>
#include <QStringList>

// The invoice window's fixed design: the shape of its three grids, their headings and
// captions, and the texts a fresh invoice starts with. The archive, the settings, the
// calculation, the snapshot and the window all take them from here.
namespace tally {

constexpr int LowestInvoiceNumber = 1;
constexpr int HighestInvoiceNumber = 100000;

// Item lines; the item grid has one heading row above them.
constexpr int MaxItems = 100;
constexpr int ItemGridRows = MaxItems + 1;
enum ItemColumn { ItemDescriptionCol, ItemQuantityCol, ItemAmountCol, ItemTotalCol, ItemColumnCount };

// Named taxes; the tax grid has one heading row above them and a tick column.
constexpr int MaxTaxes = 20;
constexpr int TaxGridRows = MaxTaxes + 1;
enum TaxColumn { TaxNameCol, TaxPercentCol, TaxCheckCol, TaxColumnCount };

// The totals grid: a fixed caption column beside the values, no heading row.
enum TotalColumn { TotalCaptionCol, TotalValueCol, TotalColumnCount };
enum TotalRow { SubtotalRow, TaxTotalRow, ShippingRow, TotalRow, TotalRowCount };

inline const QStringList ItemHeadings {QStringLiteral("Items"), QStringLiteral("Qty"), QStringLiteral("Amount"),
                                       QStringLiteral("Total")};
inline const QStringList TaxHeadings {QStringLiteral("Tax"), QStringLiteral("%"), QString()};
// The tick column's name for assistive tools only: its visible heading stays empty.
inline const QString TaxCheckAccessibleHeading = QStringLiteral("Apply");
inline const QStringList TotalCaptions {QStringLiteral("Subtotal"), QStringLiteral("Tax Total"),
                                        QStringLiteral("Shipping"), QStringLiteral("Total")};

// Texts of a fresh invoice, lines joined by CR LF as they are stored.
inline const QString DefaultCompanyInfo
    = QStringLiteral("Company Name\r\nPhone:\r\nFax:\r\nEmail:\r\nWebsite:\r\nAddress:");
inline const QString DefaultCustomerInfo = QStringLiteral("Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:");
inline const QString DefaultShippingInfo = QStringLiteral("Shipping Info.");
inline const QString DefaultFinalText = QStringLiteral("Please make checks payable to Company Name.");

// Member names of one invoice in the archive (under its number) and of the settings file,
// which keeps the same invoice members at its top level.
namespace member {
inline const QString InvoiceNumber = QStringLiteral("invoice_number");
inline const QString Date = QStringLiteral("date");
inline const QString CompanyInfo = QStringLiteral("company_info");
inline const QString CustomerInfo = QStringLiteral("customer_info");
inline const QString ShippingInfo = QStringLiteral("shipping_info");
inline const QStringList ItemColumns {QStringLiteral("items/item_column"), QStringLiteral("items/quantity_column"),
                                      QStringLiteral("items/amount_column"), QStringLiteral("items/total_column")};
inline const QStringList TaxColumns {QStringLiteral("taxes/name"), QStringLiteral("taxes/percent"),
                                     QStringLiteral("taxes/check")};
inline const QString ShowTaxSummary = QStringLiteral("show_tax_summary");
inline const QString Shipping = QStringLiteral("shipping");
inline const QString Totals = QStringLiteral("totals");
inline const QString FinalText = QStringLiteral("final_text");
inline const QString FontName = QStringLiteral("printer/font_name");
inline const QString FontSize = QStringLiteral("printer/font_size");
inline const QString FontStyle = QStringLiteral("printer/font_style");
inline const QString PrinterName = QStringLiteral("printer/name");
} // namespace member

// Fills the three grids with their headings, captions and sizes as the window is designed:
// 4 × 101 items, 3 × 21 taxes with a tick column, 2 × 4 totals.
void SetUpInvoiceGrids(GridModel &items, GridModel &taxes, GridModel &totals);

} // namespace tally
