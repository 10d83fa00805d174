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

// The fields of a CSV line without its line end, to be joined with others into one row.
QString CsvFields(const QStringList &fields)
{
    QString line = CsvLine(fields);
    line.chop(LineEnd.size());
    return line;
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
    // One row of an import: the invoice's fields, the line's and the invoice's again.
    void add(const QByteArray &head, const QString &line, const QByteArray &tail)
    {
        m_buffer += head;
        m_buffer += line.toUtf8();
        m_buffer += tail;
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

class Exporter
{
public:
    Exporter(ExportFormat format, const ReportPeriod &period, const ExportMapping &mapping, const QDate &asOf,
             const QLocale &locale, std::future<PaymentBook> &book, QIODevice &file)
        : m_format(format), m_period(period), m_mapping(mapping), m_asOf(asOf), m_locale(locale), m_dates(locale),
          m_datePattern(ImportDatePattern(locale)), m_pendingBook(book), m_sink(file)
    {
        if (m_format == ExportFormat::Xero)
            m_sink.add(CsvLine(XeroHeadings()));
        else if (m_format == ExportFormat::QuickBooks)
            m_sink.add(CsvLine(QuickBooksHeadings()));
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
        const ExportContact contact = ContactOf(invoice.customerInfo);
        const ArchiveEntry entry {invoice.number, invoice.date, contact.name, invoice.total(TotalRow)};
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

    void takeImport(const ArchivedInvoice &invoice, const ExportContact &contact, const InvoiceStanding &standing)
    {
        const QString number = QString::number(invoice.number);
        const QString date = importDate(standing.day);
        const QString due = importDate(standing.due);
        // The fields every row of the invoice repeats, before and after the line's own.
        QByteArray head, tail;
        if (m_format == ExportFormat::Xero) {
            QStringList fields {contact.name, contact.email};
            QStringList address = contact.address;
            // Four lines of address: what is left over shares the last one.
            while (address.size() > 4)
                address[3] += QStringLiteral(", ") + address.takeAt(4);
            for (int i = 0; i < 4; ++i)
                fields << address.value(i);
            fields << QString() << QString() << QString() << QString(); // city, region, postal code, country
            fields << number << QString() << date << due << QString() << QString(); // reference, total, item code
            head = CsvFields(fields).toUtf8() + ',';
            tail = ",,,,,,\r\n"; // tracking, currency, branding theme
        } else {
            head = CsvFields({number, contact.name, date, due, QString(), QString(), QString()}).toUtf8() + ',';
            tail = ",,\r\n"; // currency, service date
        }
        int rows = 0;
        QString taxCode;
        for (const ArchivedItem &item : invoice.items) {
            if (item.amount.isEmpty())
                continue; // as Calculate, which neither reads nor counts such a row
            if (rows == 0)
                taxCode = taxCodeOf(invoice);
            addLine(head, tail, item.description, QuantityOf(item.quantity), DecimalOf(item.amount), LineTotalOf(item),
                    taxCode);
            ++rows;
        }
        qint64 shipping = 0;
        if (ReadCents(invoice.total(ShippingRow), shipping) && shipping != 0) {
            const QString amount = DecimalOf(invoice.total(ShippingRow));
            addLine(head, tail, QStringLiteral("Shipping"), QStringLiteral("1"), amount, amount, noTaxCode());
            ++rows;
        }
        if (rows == 0) {
            ++m_summary.withoutLines;
            return;
        }
        m_summary.rows += rows;
        ++m_summary.invoices;
    }

    void addLine(const QByteArray &head, const QByteArray &tail, const QString &description, const QString &quantity,
                 const QString &unitAmount, const QString &lineTotal, const QString &taxCode)
    {
        if (m_format == ExportFormat::Xero) {
            // Description, quantity, unit amount, discount, account, tax type, tax amount.
            m_sink.add(
                head,
                CsvFields({description, quantity, unitAmount, QString(), m_mapping.accountCode, taxCode, QString()}),
                tail);
        } else {
            // Product or service, description, quantity, rate, amount, tax code, tax amount.
            m_sink.add(
                head,
                CsvFields({m_mapping.accountCode, description, quantity, unitAmount, lineTotal, taxCode, QString()}),
                tail);
        }
    }

    void takeRegister(const ArchivedInvoice &invoice, const ExportContact &contact, const InvoiceStanding &standing)
    {
        RegisterRow row;
        row.head = CsvFields({QString::number(invoice.number), standing.day.toString(Qt::ISODate),
                              standing.due.toString(Qt::ISODate), contact.name, DecimalOf(invoice.total(SubtotalRow))})
                       .toUtf8();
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
        row.tail = CsvFields({DecimalOf(invoice.total(ShippingRow)), DecimalOf(invoice.total(TotalRow)),
                              DecimalText(standing.paid), standing.hasTotal ? DecimalText(standing.balance) : QString(),
                              StatusText(standing.status)})
                       .toUtf8();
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
                ReadArchivedInvoices(archiveFile, exporter.parts(),
                                     [&](const ArchivedInvoice &invoice) { exporter.take(invoice); });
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
        ReadArchivedInvoices(archiveFile, ArchivedTaxes, [&](const ArchivedInvoice &invoice) {
            if (!invoice.taxes.empty() && period.contains(dates.read(invoice.date)))
                names.insert(ExportTaxName(invoice.taxes));
        });
    });
    return QStringList(names.begin(), names.end());
}

} // namespace tally
