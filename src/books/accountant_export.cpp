#include "books/accountant_export.h"

#include "books/cents.h"
#include "books/csv_text.h"
#include "books/invoice_date.h"
#include "books/payment_book.h"
#include "books/receivables.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"
#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/store_error.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <set>

namespace tally {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// Labels of the ways to reach a customer that a block may hold beside the address.
bool IsContactLabel(const QString &label)
{
    static const QStringList labels {QStringLiteral("phone"),  QStringLiteral("tel"),    QStringLiteral("telephone"),
                                     QStringLiteral("mobile"), QStringLiteral("cell"),   QStringLiteral("fax"),
                                     QStringLiteral("email"),  QStringLiteral("e-mail"), QStringLiteral("web"),
                                     QStringLiteral("website")};
    return labels.contains(label, Qt::CaseInsensitive);
}

bool IsEmailLabel(const QString &label)
{
    return label.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0
        || label.compare(QLatin1String("e-mail"), Qt::CaseInsensitive) == 0;
}

// "Label: value": a word or a few, of letters, spaces, dots and dashes, then a colon. A line
// such as "Unit 4: 12 Dock Road" reads as one too; only the labels the caller knows count.
bool SplitLabel(const QString &line, QString &label, QString &value)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 20 || !line.at(0).isLetter())
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = line.at(i);
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    label = line.left(colon).trimmed();
    value = line.mid(colon + 1).trimmed();
    return true;
}

// The order of day, month and year in the locale's short date, with a four-digit year.
QString ImportDatePattern(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype year = format.indexOf(QLatin1Char('y'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype date = format.indexOf(QLatin1Char('d'));
    if (year >= 0 && year < month && year < date)
        return QStringLiteral("yyyy-MM-dd");
    if (month >= 0 && month < date)
        return QStringLiteral("MM/dd/yyyy");
    return QStringLiteral("dd/MM/yyyy");
}

// One field of a CSV line, as CsvLine quotes it, appended as UTF-8. The characters that call
// for quotes are ASCII, which UTF-8 never uses inside a longer sequence, so the bytes can be
// looked at directly.
void AppendCsvField(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quote
        = std::any_of(utf8.begin(), utf8.end(), [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; });
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

// A money text as a plain decimal; a text that is no amount stays as typed, so that the import
// shows it rather than a made-up zero.
// "$112.00", as Calculate writes amounts: already the plain decimal after its "$".
bool IsWrittenMoney(const QString &text)
{
    const qsizetype size = text.size();
    if (size < 5 || size > 19 || text.at(0) != u'$' || text.at(size - 3) != u'.')
        return false;
    if (text.at(1) == u'0' && size != 5)
        return false;
    for (qsizetype i = 1; i < size; ++i) {
        if (i != size - 3 && (text.at(i) < u'0' || text.at(i) > u'9'))
            return false;
    }
    return true;
}

QString DecimalOf(const QString &money)
{
    if (IsWrittenMoney(money))
        return money.mid(1);
    qint64 cents = 0;
    return ReadCents(money, cents) ? DecimalText(cents) : money.trimmed();
}

// An item's quantity as Calculate reads it: blank is 1.
QString QuantityOf(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("1");
    // Whole numbers as Calculate writes them stand as they are.
    const bool whole = !text.isEmpty() && text.size() <= 15 && (text.at(0) != u'0' || text.size() == 1)
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (whole)
        return text;
    double quantity = 0;
    return ReadNumber(text, quantity) ? QuantityText(quantity) : text;
}

// The line's total as the invoice shows it; worked out again from quantity and amount when the
// stored total does not read.
QString LineTotalOf(const ArchivedItem &item)
{
    if (IsWrittenMoney(item.total))
        return item.total.mid(1);
    qint64 cents = 0;
    if (ReadCents(item.total, cents))
        return DecimalText(cents);
    double quantity = 1, amount = 0;
    if ((item.quantity.trimmed().isEmpty() || ReadNumber(item.quantity, quantity))
        && ReadNumber(StripDollar(item.amount), amount)) {
        const double total = RoundMoney(quantity * amount);
        if (std::isfinite(total))
            return DecimalText(std::llround(total * 100));
    }
    return item.total.trimmed();
}

// Each ticked tax as Calculate works it out: its percentage of the subtotal, rounded to cents.
qint64 TaxCents(const ArchivedTax &tax, double subtotal)
{
    double percent = 0;
    if (!ReadNumber(tax.percent, percent))
        return 0;
    const double amount = RoundMoney(percent / 100 * subtotal);
    return std::isfinite(amount) ? std::llround(amount * 100) : 0;
}

// Buffers the rows and hands them to the (unbuffered) file in large writes.
class RowSink
{
public:
    explicit RowSink(QIODevice &file) : m_file(file) { }

    void add(const QString &text)
    {
        m_buffer += text.toUtf8();
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    void add(const QByteArray &utf8)
    {
        m_buffer += utf8;
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    bool flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_file.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }

private:
    QIODevice &m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

// One register row, kept until the last invoice has named every tax: the fields before the tax
// columns and after them, and the invoice's amount of each tax it names.
struct RegisterRow
{
    QByteArray head;
    std::vector<std::pair<int, qint64>> taxes; // index into the names met, cents
    QByteArray tail;
};

// What every row of a customer block's invoices repeats, worked out once per distinct block.
struct ContactFields
{
    ExportContact contact;
    QByteArray xero; // name, e-mail, four address lines, city, region, postal code, country
    QByteArray name; // the name alone, as the register and QuickBooks write it
};

class Exporter
{
public:
    Exporter(ExportFormat format, const ReportPeriod &period, const ExportMapping &mapping, const QDate &asOf,
             const QLocale &locale, std::future<PaymentBook> &book, QIODevice &file)
        : m_format(format), m_period(period), m_mapping(mapping), m_asOf(asOf), m_locale(locale), m_dates(locale),
          m_datePattern(ImportDatePattern(locale)), m_pendingBook(book), m_sink(file)
    {
        AppendCsvField(m_accountCode, m_mapping.accountCode);
        if (m_format == ExportFormat::Xero)
            m_sink.add(CsvLine(XeroHeadings()));
        else if (m_format == ExportFormat::QuickBooks)
            m_sink.add(CsvLine(QuickBooksHeadings()));
    }

    // Invoices of other periods are read no further than their dates; those whose date does not
    // read are counted.
    bool mayMatter(const QString &date)
    {
        const QDate day = m_dates.read(date);
        return !day.isValid() || m_period.contains(day);
    }

    unsigned parts() const
    {
        return m_format == ExportFormat::Register ? ArchivedBlocks | ArchivedTaxes
                                                  : ArchivedBlocks | ArchivedTaxes | ArchivedItems;
    }

    void take(const ArchivedInvoice &invoice)
    {
        const QDate day = m_dates.read(invoice.date);
        if (!day.isValid()) {
            ++m_summary.noReadableDate;
            return;
        }
        if (!m_period.contains(day))
            return;
        const ContactFields &contact = contactOf(invoice.customerInfo);
        const ArchiveEntry entry {invoice.number, invoice.date, contact.contact.name, invoice.total(TotalRow)};
        const InvoiceStanding standing = StandingOf(entry, book(), m_asOf, day);
        if (m_format == ExportFormat::Register)
            takeRegister(invoice, contact, standing);
        else if (standing.status != PaymentStatus::Void)
            takeImport(invoice, contact, standing);
    }

    // Writes what is still held; false when a write failed.
    bool finish()
    {
        // The book is waited for even when no invoice needed it: a damaged Payments.json is
        // reported, not passed over.
        book();
        if (m_format == ExportFormat::Register)
            finishRegister();
        m_summary.unmappedTaxNames = QStringList(m_unmapped.begin(), m_unmapped.end());
        return m_sink.flush();
    }

    const ExportSummary &summary() const { return m_summary; }

private:
    // An archive holds few distinct days, and QDate::toString is costly.
    QString importDate(const QDate &day)
    {
        if (!day.isValid())
            return QString();
        auto found = m_dateTexts.constFind(day.toJulianDay());
        if (found == m_dateTexts.constEnd())
            found = m_dateTexts.insert(day.toJulianDay(), day.toString(m_datePattern));
        return found.value();
    }

    // A customer block comes back on many invoices. The cache is bounded so that an archive of
    // blocks that all differ keeps its memory flat.
    const ContactFields &contactOf(const QString &customerInfo)
    {
        auto found = m_contacts.constFind(customerInfo);
        if (found != m_contacts.constEnd())
            return found.value();
        if (m_contacts.size() >= (1 << 15))
            m_contacts.clear();
        ContactFields fields;
        fields.contact = ContactOf(customerInfo);
        AppendCsvField(fields.name, fields.contact.name);
        fields.xero = fields.name + ',';
        AppendCsvField(fields.xero, fields.contact.email);
        QStringList address = fields.contact.address;
        // Four lines of address: what is left over shares the last one.
        while (address.size() > 4)
            address[3] += QStringLiteral(", ") + address.takeAt(4);
        for (int i = 0; i < 4; ++i) {
            fields.xero += ',';
            AppendCsvField(fields.xero, address.value(i));
        }
        fields.xero += ",,,,"; // city, region, postal code, country
        return m_contacts.insert(customerInfo, std::move(fields)).value();
    }

    // The ISO text of a day, made once per distinct day.
    const QByteArray &isoDate(const QDate &day)
    {
        const qint64 key = day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min();
        auto found = m_isoDates.constFind(key);
        if (found == m_isoDates.constEnd())
            found = m_isoDates.insert(key, day.toString(Qt::ISODate).toUtf8());
        return found.value();
    }

    const PaymentBook &book()
    {
        if (!m_book)
            m_book = m_pendingBook.get();
        return *m_book;
    }

    QString taxCodeOf(const ArchivedInvoice &invoice)
    {
        const QString name = ExportTaxName(invoice.taxes);
        if (name.isEmpty())
            return noTaxCode();
        const auto found = m_mapping.taxCodes.find(name);
        if (found != m_mapping.taxCodes.end() && !found->second.isEmpty())
            return found->second;
        m_unmapped.insert(name);
        return name;
    }

    QString noTaxCode()
    {
        if (m_mapping.noTaxCode.isEmpty())
            m_summary.noTaxCodeMissing = true;
        return m_mapping.noTaxCode;
    }

    void takeImport(const ArchivedInvoice &invoice, const ContactFields &contact, const InvoiceStanding &standing)
    {
        // The fields every row of the invoice repeats, before and after the line's own.
        QByteArray &head = m_head;
        head.clear();
        const QByteArray number = QByteArray::number(invoice.number);
        if (m_format == ExportFormat::Xero) {
            head += contact.xero;
            head += ',' + number + ',' + ',';
            AppendCsvField(head, importDate(standing.day));
            head += ',';
            AppendCsvField(head, importDate(standing.due));
            head += ",,,"; // total, item code
        } else {
            head += number + ',' + contact.name + ',';
            AppendCsvField(head, importDate(standing.day));
            head += ',';
            AppendCsvField(head, importDate(standing.due));
            head += ",,,,"; // terms, location, memo
        }
        const char *const tail = m_format == ExportFormat::Xero ? ",,,,,,\r\n" // tracking, currency, branding theme
                                                                : ",,\r\n"; // currency, service date
        int rows = 0;
        QByteArray taxCode;
        for (const ArchivedItem &item : invoice.items) {
            if (item.amount.isEmpty())
                continue; // as Calculate, which neither reads nor counts such a row
            if (rows == 0) {
                taxCode.clear();
                AppendCsvField(taxCode, taxCodeOf(invoice));
            }
            addLine(head, tail, item.description, QuantityOf(item.quantity), DecimalOf(item.amount), LineTotalOf(item),
                    taxCode);
            ++rows;
        }
        qint64 shipping = 0;
        if (ReadCents(invoice.total(ShippingRow), shipping) && shipping != 0) {
            const QString amount = DecimalOf(invoice.total(ShippingRow));
            QByteArray code;
            AppendCsvField(code, noTaxCode());
            addLine(head, tail, QStringLiteral("Shipping"), QStringLiteral("1"), amount, amount, code);
            ++rows;
        }
        if (rows == 0) {
            ++m_summary.withoutLines;
            return;
        }
        m_summary.rows += rows;
        ++m_summary.invoices;
    }

    void addLine(const QByteArray &head, const char *tail, const QString &description, const QString &quantity,
                 const QString &unitAmount, const QString &lineTotal, const QByteArray &taxCode)
    {
        QByteArray &row = m_row;
        row = head;
        if (m_format == ExportFormat::Xero) {
            // Description, quantity, unit amount, discount, account, tax type, tax amount.
            AppendCsvField(row, description);
            row += ',';
            AppendCsvField(row, quantity);
            row += ',';
            AppendCsvField(row, unitAmount);
            row += ",,";
            row += m_accountCode;
            row += ',';
            row += taxCode;
            row += ','; // tax amount
        } else {
            // Product or service, description, quantity, rate, amount, tax code, tax amount.
            row += m_accountCode;
            row += ',';
            AppendCsvField(row, description);
            row += ',';
            AppendCsvField(row, quantity);
            row += ',';
            AppendCsvField(row, unitAmount);
            row += ',';
            AppendCsvField(row, lineTotal);
            row += ',';
            row += taxCode;
            row += ','; // tax amount
        }
        row += tail;
        m_sink.add(row);
    }

    void takeRegister(const ArchivedInvoice &invoice, const ContactFields &contact, const InvoiceStanding &standing)
    {
        RegisterRow row;
        row.head = QByteArray::number(invoice.number) + ',' + isoDate(standing.day) + ',' + isoDate(standing.due) + ','
            + contact.name + ',';
        AppendCsvField(row.head, DecimalOf(invoice.total(SubtotalRow)));
        double subtotal = 0;
        ReadNumber(StripDollar(invoice.total(SubtotalRow)), subtotal);
        for (const ArchivedTax &tax : invoice.taxes) {
            auto found = m_taxIndex.constFind(tax.name);
            if (found == m_taxIndex.constEnd()) {
                found = m_taxIndex.insert(tax.name, static_cast<int>(m_taxNames.size()));
                m_taxNames.push_back(tax.name);
            }
            row.taxes.emplace_back(found.value(), TaxCents(tax, subtotal));
        }
        AppendCsvField(row.tail, DecimalOf(invoice.total(ShippingRow)));
        row.tail += ',';
        AppendCsvField(row.tail, DecimalOf(invoice.total(TotalRow)));
        row.tail += ',' + DecimalText(standing.paid).toLatin1() + ',';
        if (standing.hasTotal)
            row.tail += DecimalText(standing.balance).toLatin1();
        row.tail += ',';
        AppendCsvField(row.tail, StatusText(standing.status));
        m_register.push_back(std::move(row));
        ++m_summary.invoices;
        ++m_summary.rows;
    }

    void finishRegister()
    {
        QStringList sorted(m_taxNames.begin(), m_taxNames.end());
        sorted.sort();
        // The column of each tax in the order the names were met.
        std::vector<int> column(m_taxNames.size());
        for (int i = 0; i < sorted.size(); ++i)
            column[static_cast<std::size_t>(m_taxIndex.value(sorted.at(i)))] = i;
        m_sink.add(CsvLine(RegisterHeadings(sorted)));
        std::vector<qint64> amounts(m_taxNames.size());
        for (const RegisterRow &row : m_register) {
            std::fill(amounts.begin(), amounts.end(), 0);
            for (const auto &[index, cents] : row.taxes)
                amounts[static_cast<std::size_t>(column[static_cast<std::size_t>(index)])] += cents;
            QByteArray line = row.head;
            for (const qint64 cents : amounts)
                line += ',' + DecimalText(cents).toLatin1();
            line += ',' + row.tail + "\r\n";
            m_sink.add(line);
        }
        m_register.clear();
    }

    const ExportFormat m_format;
    const ReportPeriod m_period;
    const ExportMapping &m_mapping;
    const QDate m_asOf;
    const QLocale m_locale;
    InvoiceDateReader m_dates;
    const QString m_datePattern;
    QHash<qint64, QString> m_dateTexts;
    QHash<qint64, QByteArray> m_isoDates;
    QHash<QString, ContactFields> m_contacts;
    QByteArray m_accountCode; // as a CSV field
    QByteArray m_head, m_row; // reused for every row
    std::future<PaymentBook> &m_pendingBook;
    std::optional<PaymentBook> m_book;
    RowSink m_sink;
    ExportSummary m_summary;
    std::set<QString> m_unmapped;
    // The register's taxes in the order they were met, and their places in it.
    std::vector<QString> m_taxNames;
    QHash<QString, int> m_taxIndex;
    std::vector<RegisterRow> m_register;
};

} // namespace

// https://central.xero.com/s/article/Import-invoices-and-bills ("Import sales invoices or
// bills"): the template file that Business > Invoices > Import offers for sales invoices.
QStringList XeroHeadings()
{
    return {QStringLiteral("*ContactName"),    QStringLiteral("EmailAddress"),
            QStringLiteral("POAddressLine1"),  QStringLiteral("POAddressLine2"),
            QStringLiteral("POAddressLine3"),  QStringLiteral("POAddressLine4"),
            QStringLiteral("POCity"),          QStringLiteral("PORegion"),
            QStringLiteral("POPostalCode"),    QStringLiteral("POCountry"),
            QStringLiteral("*InvoiceNumber"),  QStringLiteral("Reference"),
            QStringLiteral("*InvoiceDate"),    QStringLiteral("*DueDate"),
            QStringLiteral("Total"),           QStringLiteral("InventoryItemCode"),
            QStringLiteral("*Description"),    QStringLiteral("*Quantity"),
            QStringLiteral("*UnitAmount"),     QStringLiteral("Discount"),
            QStringLiteral("*AccountCode"),    QStringLiteral("*TaxType"),
            QStringLiteral("TaxAmount"),       QStringLiteral("TrackingName1"),
            QStringLiteral("TrackingOption1"), QStringLiteral("TrackingName2"),
            QStringLiteral("TrackingOption2"), QStringLiteral("Currency"),
            QStringLiteral("BrandingTheme")};
}

// https://quickbooks.intuit.com/learn-support/en-ca/help-articles/import-invoices-in-batches/01/338729
// ("Import invoices in QuickBooks Online"): the sample file offered there, in the form with
// a tax code per line.
QStringList QuickBooksHeadings()
{
    return {QStringLiteral("InvoiceNo"),
            QStringLiteral("Customer"),
            QStringLiteral("InvoiceDate"),
            QStringLiteral("DueDate"),
            QStringLiteral("Terms"),
            QStringLiteral("Location"),
            QStringLiteral("Memo"),
            QStringLiteral("Item(Product/Service)"),
            QStringLiteral("ItemDescription"),
            QStringLiteral("ItemQuantity"),
            QStringLiteral("ItemRate"),
            QStringLiteral("ItemAmount"),
            QStringLiteral("ItemTaxCode"),
            QStringLiteral("ItemTaxAmount"),
            QStringLiteral("Currency"),
            QStringLiteral("Service Date")};
}

QStringList RegisterHeadings(const QStringList &taxNames)
{
    return QStringList {QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Due date"),
                        QStringLiteral("Customer"), QStringLiteral("Subtotal")}
    + taxNames
        + QStringList {QStringLiteral("Shipping"), QStringLiteral("Total"), QStringLiteral("Paid"),
                       QStringLiteral("Balance"), QStringLiteral("Status")};
}

ExportContact ContactOf(const QString &customerInfo)
{
    ExportContact contact;
    const QStringList lines = customerInfo.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed(); // also drops the CR of a CR LF
        if (i == 0) {
            contact.name = line;
            continue;
        }
        if (line.isEmpty())
            continue;
        QString label, value;
        if (SplitLabel(line, label, value)) {
            if (value.isEmpty())
                continue; // a label left unfilled, "Fax:"
            if (IsEmailLabel(label)) {
                if (contact.email.isEmpty())
                    contact.email = value;
                continue;
            }
            if (IsContactLabel(label))
                continue;
            if (label.compare(QLatin1String("address"), Qt::CaseInsensitive) == 0) {
                contact.address << value;
                continue;
            }
        }
        contact.address << line;
    }
    return contact;
}

QString ExportTaxName(const std::vector<ArchivedTax> &taxes)
{
    QStringList names;
    for (const ArchivedTax &tax : taxes) {
        if (!names.contains(tax.name))
            names << tax.name;
    }
    return names.join(QStringLiteral(" + "));
}

QString ImportDateText(const QDate &day, const QLocale &locale)
{
    return day.isValid() ? day.toString(ImportDatePattern(locale)) : QString();
}

ExportSummary WriteAccountantExport(ExportFormat format, const QString &archiveFile, const QString &paymentsFile,
                                    const ReportPeriod &period, const ExportMapping &mapping, const QString &outFile,
                                    const QDate &asOf, const QLocale &locale)
{
    std::future<PaymentBook> book = std::async(std::launch::async, [&] { return LoadPaymentBook(paymentsFile); });
    ExportSummary summary;
    QString reason;
    // A failure of the archive or the book leaves through here: the file is then not replaced,
    // and the future's end waits for the book's thread.
    const bool written = TryWriteFileDurably(
        outFile,
        [&](QIODevice &file) {
            Exporter exporter(format, period, mapping, asOf, locale, book, file);
            OnFile(archiveFile, [&] {
                ReadArchivedInvoices(
                    archiveFile, exporter.parts(), [&](const ArchivedInvoice &invoice) { exporter.take(invoice); },
                    [&](const QString &date) { return exporter.mayMatter(date); });
            });
            const bool flushed = exporter.finish();
            summary = exporter.summary();
            return flushed;
        },
        reason);
    if (!written)
        throw StoreError(QStringLiteral("Unable to create file \"%1\"").arg(outFile));
    return summary;
}

QStringList ExportTaxNames(const QString &archiveFile, const ReportPeriod &period, const QLocale &locale)
{
    InvoiceDateReader dates(locale);
    std::set<QString> names;
    OnFile(archiveFile, [&] {
        ReadArchivedInvoices(
            archiveFile, ArchivedTaxes,
            [&](const ArchivedInvoice &invoice) {
                if (!invoice.taxes.empty())
                    names.insert(ExportTaxName(invoice.taxes));
            },
            [&](const QString &date) { return period.contains(dates.read(date)); });
    });
    return QStringList(names.begin(), names.end());
}

} // namespace tally
