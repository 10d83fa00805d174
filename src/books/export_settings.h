#pragma once

#include <QString>

#include <map>

namespace tally {

// The files an accountant imports: our own register, or an accounting program's invoice import.
enum class ExportFormat { Register, Xero, QuickBooks };

// Reads "register", "xero" or "quickbooks" (as typed on the command line, any case); false for
// anything else, leaving format as it was.
bool ReadExportFormat(const QString &text, ExportFormat &format);
// "Tallyvane register", "Xero", "QuickBooks Online".
QString ExportFormatText(ExportFormat format);

// How our invoices map onto one accounting program's books: the account (Xero's account code;
// in QuickBooks the product or service whose income account books the sale) and the program's
// tax code for each of our tax names. A line on an invoice with several ticked taxes carries
// one tax code, so such an invoice's taxes are one name, "GST + PST" (see ExportTaxName).
struct ExportMapping
{
    QString accountCode;
    std::map<QString, QString> taxCodes;
    // The tax code of lines that bear no tax: items of an invoice without ticked taxes, and
    // shipping, which our invoices never tax. Empty leaves it to the accounting program.
    QString noTaxCode;

    bool operator==(const ExportMapping &other) const
    {
        return accountCode == other.accountCode && taxCodes == other.taxCodes && noTaxCode == other.noTaxCode;
    }
};

// What Export.json remembers, one mapping per format that was given one.
struct ExportSettings
{
    std::map<ExportFormat, ExportMapping> mappings;

    bool has(ExportFormat format) const { return mappings.count(format) > 0; }
};

// The file in the configuration folder: configFolder ends with "/".
QString ExportSettingsFile(const QString &configFolder);

// Reads Export.json; a missing file remembers nothing. A damaged file raises the store's error,
// naming the file. Members it does not know, or of a kind it does not expect, are passed over.
ExportSettings LoadExportSettings(const QString &file);

// Remembers the mapping of one format: reads the file, replaces that format's member whole and
// writes the file once, atomically and durably; the other formats' members stay as they are.
// The caller holds the archive lock, as for any change of the configuration folder's files.
void SaveExportMapping(const QString &file, ExportFormat format, const ExportMapping &mapping);

} // namespace tally
