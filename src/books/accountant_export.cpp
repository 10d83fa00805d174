#include "books/accountant_export.h"

#include "books/cents.h"
#include "books/csv_text.h"
#include "books/invoice_date.h"
#include "books/ordered_lanes.h"
#include "books/payment_book.h"
#include "books/receivables.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"
#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/shared_texts.h"
#include "storage/store_error.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tally {

namespace {

// Labels of the ways to reach a customer that a block may hold beside the address.
bool IsContactLabel(QStringView label)
{
    static const char *const labels[]
        = {"phone", "tel", "telephone", "mobile", "cell", "fax", "email", "e-mail", "web", "website"};
    return std::any_of(std::begin(labels), std::end(labels), [&](const char *known) {
        return label.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
    });
}

bool IsEmailLabel(QStringView label)
{
    return label.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0
        || label.compare(QLatin1String("e-mail"), Qt::CaseInsensitive) == 0;
}

// "Label: value": a word or a few, of letters, spaces, dots and dashes, then a colon. A line
// such as "Unit 4: 12 Dock Road" reads as one too; only the labels the caller knows count.
bool SplitLabel(QStringView line, QStringView &label, QStringView &value)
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

// Rows go to the file in writes of about this size, all made from one buffer kept for the
// whole export: a buffer freed and grown again for every write costs fresh memory each time.
constexpr std::size_t WriteSize = std::size_t(1) << 20;

bool IsPlainCsvChar(char16_t c)
{
    return c < 0x80 && c != u',' && c != u'"' && c != u'\n' && c != u'\r';
}

// One field of a CSV line already in UTF-8, quoted as CsvLine quotes it. The characters that call
// for quotes are ASCII, which UTF-8 never uses inside a longer sequence, so the bytes can be
// looked at directly.
void AppendCsvUtf8(std::string &out, std::string_view text)
{
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char b : text) {
        out += b;
        if (b == '"')
            out += '"';
    }
    out += '"';
}

// The same for a text, appended as UTF-8. Nearly every field is ASCII
// with nothing to quote; its characters go in as they are, with no text made for them.
void AppendCsvField(std::string &out, QStringView text)
{
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(text.size()));
    char *const to = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!IsPlainCsvChar(c)) {
            out.resize(start);
            const QByteArray utf8 = text.toUtf8();
            AppendCsvUtf8(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
            return;
        }
        to[i] = static_cast<char>(c);
    }
}

void AppendNumber(std::string &out, qint64 number)
{
    char digits[24];
    const char *const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// DecimalText, appended: 11200 → "112.00", -5 → "-0.05".
void AppendCents(std::string &out, qint64 cents)
{
    const quint64 magnitude = cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    if (cents < 0)
        out += '-';
    char digits[24];
    const char *const end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
    out += '.';
    out += static_cast<char>('0' + magnitude % 100 / 10);
    out += static_cast<char>('0' + magnitude % 10);
}

// The day as QDate::toString(Qt::ISODate) writes it, yyyy-MM-dd, without a text made for it;
// a year outside 0 to 9999 is left to Qt.
void AppendIsoDate(std::string &out, const QDate &day)
{
    int year = 0, month = 0, date = 0;
    day.getDate(&year, &month, &date);
    if (!day.isValid() || year < 0 || year > 9999) {
        AppendCsvField(out, day.toString(Qt::ISODate));
        return;
    }
    const char text[10] = {static_cast<char>('0' + year / 1000),
                           static_cast<char>('0' + year / 100 % 10),
                           static_cast<char>('0' + year / 10 % 10),
                           static_cast<char>('0' + year % 10),
                           '-',
                           static_cast<char>('0' + month / 10),
                           static_cast<char>('0' + month % 10),
                           '-',
                           static_cast<char>('0' + date / 10),
                           static_cast<char>('0' + date % 10)};
    out.append(text, sizeof text);
}

// "$112.00", as Calculate writes amounts: already the plain decimal after its "$".
bool IsWrittenMoney(std::string_view text)
{
    const std::size_t size = text.size();
    if (size < 5 || size > 19 || text[0] != '$' || text[size - 3] != '.')
        return false;
    if (text[1] == '0' && size != 5)
        return false;
    for (std::size_t i = 1; i < size; ++i) {
        if (i != size - 3 && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return true;
}

bool IsWrittenMoney(const QString &text)
{
    // Such a text is ASCII, and short.
    const qsizetype size = text.size();
    char bytes[19];
    if (size > qsizetype(sizeof bytes))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80)
            return false;
        bytes[i] = static_cast<char>(c);
    }
    return IsWrittenMoney(std::string_view(bytes, static_cast<std::size_t>(size)));
}

// A money text as a plain decimal; a text that is no amount stays as typed, so that the import
// shows it rather than a made-up zero.
void AppendDecimal(std::string &out, const QString &money)
{
    if (IsWrittenMoney(money)) {
        AppendCsvField(out, QStringView(money).mid(1));
        return;
    }
    qint64 cents = 0;
    if (ReadCents(money, cents))
        AppendCents(out, cents);
    else
        AppendCsvField(out, money.trimmed());
}

// The same for a cell as it stands in the archive, in UTF-8: one written as Calculate writes it
// goes straight into the line; any other is read as the text above is.
void AppendDecimal(std::string &out, std::string_view money)
{
    if (IsWrittenMoney(money))
        out.append(money.substr(1));
    else
        AppendDecimal(out, FromUtf8(money));
}

// An item's quantity as Calculate reads it: blank is 1.
void AppendQuantity(std::string &out, std::string_view text)
{
    // Whole numbers as Calculate writes them stand as they are.
    const bool whole = !text.empty() && text.size() <= 15 && (text[0] != '0' || text.size() == 1)
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (whole) {
        out.append(text);
        return;
    }
    const QString typed = FromUtf8(text);
    double quantity = 0;
    if (typed.trimmed().isEmpty())
        out += '1';
    else
        AppendCsvField(out, ReadNumber(typed, quantity) ? QuantityText(quantity) : typed);
}

// The line's total as the invoice shows it; worked out again from quantity and amount when the
// stored total does not read.
void AppendLineTotal(std::string &out, const ArchivedItemCells &cells)
{
    if (IsWrittenMoney(cells.total)) {
        out.append(cells.total.substr(1));
        return;
    }
    const QString total = FromUtf8(cells.total), quantityText = FromUtf8(cells.quantity);
    qint64 cents = 0;
    if (ReadCents(total, cents)) {
        AppendCents(out, cents);
        return;
    }
    double quantity = 1, amount = 0;
    if ((quantityText.trimmed().isEmpty() || ReadNumber(quantityText, quantity))
        && ReadNumber(StripDollar(FromUtf8(cells.amount)), amount)) {
        const double rounded = RoundMoney(quantity * amount);
        if (std::isfinite(rounded)) {
            AppendCents(out, std::llround(rounded * 100));
            return;
        }
    }
    AppendCsvField(out, total.trimmed());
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

// TaxCents in whole numbers, for a subtotal in cents as Calculate writes it and a percentage of
// plain digits; false for anything else, which TaxCents works out. The cents are the same:
// with the product of the two below 10^15 the exact tax has at most 15 significant digits, and
// the double that TaxCents rounds comes from it through four roundings, each off by at most
// 2^-53 of it, which stays under half a step of the 15 digits that RoundMoney reads the double
// by (5 * 10^-16 of it at the least). So RoundMoney reads the exact tax, and rounds it to
// cents, halves away from zero, as the division does here.
bool ExactTaxCents(const QString &percentText, qint64 subtotalCents, qint64 &cents)
{
    qint64 percent = 0; // the digits of the percentage, without its point
    qint64 scale = 100; // per cent, times ten for each digit after the point
    int digits = 0;
    bool point = false;
    for (const QChar c : percentText) {
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9' || ++digits > 9)
            return false;
        percent = percent * 10 + (c.unicode() - u'0');
        if (point)
            scale *= 10;
    }
    constexpr qint64 FifteenDigits = 999'999'999'999'999;
    if (digits == 0 || subtotalCents < 0 || (percent != 0 && subtotalCents > FifteenDigits / percent))
        return false;
    const qint64 product = subtotalCents * percent;
    cents = product / scale + (product % scale * 2 >= scale ? 1 : 0);
    return true;
}

// A register row, kept until the last invoice has named every tax, and until the payments are
// read. Its fields stand in the exporter's held text, from the end of the row before it: the
// number and date up to dateEnd, the customer and subtotal up to subtotalEnd, and the shipping
// and total up to end; the due date, the tax columns, and the paid, balance and status go in
// between when the row is written.
struct HeldRow
{
    int number = 0;
    QDate day;
    QString total;
    std::size_t dateEnd = 0, subtotalEnd = 0, end = 0;
    std::size_t taxesEnd = 0; // the row's taxes end there in the held taxes
};

// The tax code of one sequence of tax names, as a CSV field.
struct TaxCode
{
    std::vector<QString> names;
    std::string field;
};

// The contact's name alone, as ContactOf reads it: the block's first line.
QString ContactName(const QString &customerInfo)
{
    return FirstLineOf(customerInfo).trimmed();
}

bool SameNames(const std::vector<QString> &names, const std::vector<ArchivedTax> &taxes)
{
    return names.size() == taxes.size()
        && std::equal(names.begin(), names.end(), taxes.begin(),
                      [](const QString &name, const ArchivedTax &tax) { return name == tax.name; });
}

// What every lane of an export reads and none changes.
struct ExportSetup
{
    QString archiveFile;
    ExportFormat format;
    ReportPeriod period;
    const ExportMapping &mapping;
    QDate asOf;
    QLocale locale;
    QString datePattern; // ImportDatePattern
    std::string accountCode, noTaxCode; // as CSV fields
    std::shared_future<PaymentBook> book;

    InvoiceStanding standingOf(int number, const QDate &day, const QString &total) const
    {
        return StandingOf(ArchiveEntry {number, QString(), QString(), total}, book.get(), asOf, day);
    }
};

// One lane's reading of the runs it is given: the invoices dated in the period go to take(),
// those whose date does not read are counted. Invoices of other periods are read no further
// than their dates.
class LaneInvoices
{
public:
    LaneInvoices(const ExportSetup &setup, unsigned parts)
        : m_setup(setup), m_dates(setup.locale),
          m_reader(
              setup.archiveFile, parts, [this](const ArchivedInvoice &invoice) { takeDated(invoice); },
              [this](const QString &date) {
                  const QDate day = m_dates.read(date);
                  return !day.isValid() || m_setup.period.contains(day);
              })
    {
    }
    virtual ~LaneInvoices() = default;

    // The lane's share of the summary.
    const ExportSummary &summary() const { return m_summary; }
    const std::set<QString> &unmapped() const { return m_unmapped; }

protected:
    void read(ArchivedRun &run) { m_reader.read(run); }
    virtual void take(const ArchivedInvoice &invoice, const QDate &day) = 0;

    const ExportSetup &m_setup;
    ExportSummary m_summary;
    std::set<QString> m_unmapped;

private:
    void takeDated(const ArchivedInvoice &invoice)
    {
        const QDate day = m_dates.read(invoice.date);
        if (!day.isValid())
            ++m_summary.noReadableDate;
        else if (m_setup.period.contains(day))
            take(invoice, day);
    }

    InvoiceDateReader m_dates;
    ArchivedRunReader m_reader;
};

struct ImportBatch
{
    ArchivedRun run;
    std::string text; // its rows

    void clear()
    {
        run.clear();
        text.clear();
    }
};

// One lane's rows of Xero's or QuickBooks' import, with the caches of what comes back invoice
// after invoice.
class ImportLines : public LaneInvoices
{
public:
    // More lanes than this slow the reading of the file more than they speed the rows (measured
    // with export_bench on 15 cores).
    static constexpr std::size_t MostLanes = 5;

    explicit ImportLines(const ExportSetup &setup) : LaneInvoices(setup, PartsOf(setup.format)) { }

    void write(ImportBatch &batch)
    {
        m_text = &batch.text;
        read(batch.run);
    }

private:
    static unsigned PartsOf(ExportFormat format)
    {
        // Xero takes its contact from the whole customer block, QuickBooks only the name on its
        // first line. Neither reads the shipping block.
        return (format == ExportFormat::Xero ? ArchivedCustomer : ArchivedCustomerLine) | ArchivedTaxes
            | ArchivedItemsAsCells;
    }

    void take(const ArchivedInvoice &invoice, const QDate &day) override
    {
        const InvoiceStanding standing = m_setup.standingOf(invoice.number, day, invoice.total(TotalRow));
        if (standing.status == PaymentStatus::Void)
            return;
        // The fields every row of the invoice repeats, before the line's own.
        m_head.clear();
        if (m_setup.format == ExportFormat::Xero) {
            m_head += xeroContactOf(invoice.customerInfo);
            m_head += ',';
            AppendNumber(m_head, invoice.number);
            m_head += ",,"; // reference
            m_head += importDate(standing.day);
            m_head += ',';
            m_head += importDate(standing.due);
            m_head += ",,,"; // total, item code
        } else {
            AppendNumber(m_head, invoice.number);
            m_head += ',';
            AppendCsvField(m_head, ContactName(invoice.customerInfo));
            m_head += ',';
            m_head += importDate(standing.day);
            m_head += ',';
            m_head += importDate(standing.due);
            m_head += ",,,,"; // terms, location, memo
        }
        std::string &text = *m_text;
        int rows = 0;
        const std::string *taxCode = nullptr;
        for (const ArchivedItemCells &item : invoice.itemCells) {
            if (item.amount.empty())
                continue; // as Calculate, which neither reads nor counts such a row
            if (!taxCode)
                taxCode = &taxCodeOf(invoice);
            startLine(text, item.description, item.quantity, item.amount);
            if (m_setup.format == ExportFormat::QuickBooks) {
                AppendLineTotal(text, item);
                text += ',';
            }
            endLine(text, *taxCode);
            ++rows;
        }
        const QString &shippingText = invoice.total(ShippingRow);
        qint64 shipping = 0;
        if (ReadCents(shippingText, shipping) && shipping != 0) {
            const QByteArray shippingUtf8 = shippingText.toUtf8();
            startLine(text, "Shipping", "1",
                      std::string_view(shippingUtf8.constData(), static_cast<std::size_t>(shippingUtf8.size())));
            if (m_setup.format == ExportFormat::QuickBooks) {
                AppendDecimal(text, shippingText);
                text += ',';
            }
            endLine(text, noTaxCode());
            ++rows;
        }
        if (rows == 0) {
            ++m_summary.withoutLines;
            return;
        }
        m_summary.rows += rows;
        ++m_summary.invoices;
    }

    // A line up to its unit amount, and for QuickBooks its comma: Xero's description, quantity,
    // unit amount, discount, account; QuickBooks' product or service, description, quantity,
    // rate. QuickBooks' amount follows.
    void startLine(std::string &row, std::string_view description, std::string_view quantity,
                   std::string_view unitAmount) const
    {
        row += m_head;
        if (m_setup.format == ExportFormat::Xero) {
            AppendCsvUtf8(row, description);
            row += ',';
            AppendQuantity(row, quantity);
            row += ',';
            AppendDecimal(row, unitAmount);
            row += ",,"; // discount
            row += m_setup.accountCode;
            row += ',';
        } else {
            row += m_setup.accountCode;
            row += ',';
            AppendCsvUtf8(row, description);
            row += ',';
            AppendQuantity(row, quantity);
            row += ',';
            AppendDecimal(row, unitAmount);
            row += ',';
        }
    }

    void endLine(std::string &row, const std::string &taxCode) const
    {
        row += taxCode;
        row += ','; // tax amount
        row += m_setup.format == ExportFormat::Xero ? ",,,,,,\r\n" // tracking, currency, branding theme
                                                    : ",,\r\n"; // currency, service date
    }

    const std::string &noTaxCode()
    {
        if (m_setup.mapping.noTaxCode.isEmpty())
            m_summary.noTaxCodeMissing = true;
        return m_setup.noTaxCode;
    }

    // The code of the invoice's tax names, worked out once for each sequence of names.
    const std::string &taxCodeOf(const ArchivedInvoice &invoice)
    {
        for (const TaxCode &code : m_taxCodes) {
            if (SameNames(code.names, invoice.taxes))
                return code.field;
        }
        if (m_taxCodes.size() >= 64)
            m_taxCodes.clear();
        TaxCode code;
        for (const ArchivedTax &tax : invoice.taxes)
            code.names.push_back(tax.name);
        const QString name = ExportTaxName(invoice.taxes);
        if (name.isEmpty()) {
            code.field = noTaxCode();
        } else {
            const auto found = m_setup.mapping.taxCodes.find(name);
            if (found != m_setup.mapping.taxCodes.end() && !found->second.isEmpty()) {
                AppendCsvField(code.field, found->second);
            } else {
                m_unmapped.insert(name);
                AppendCsvField(code.field, name);
            }
        }
        m_taxCodes.push_back(std::move(code));
        return m_taxCodes.back().field;
    }

    // An archive holds few distinct days, and QDate::toString is costly.
    const std::string &importDate(const QDate &day)
    {
        const qint64 key = day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min();
        auto found = m_dateFields.constFind(key);
        if (found == m_dateFields.constEnd()) {
            std::string field;
            if (day.isValid())
                AppendCsvField(field, day.toString(m_setup.datePattern));
            found = m_dateFields.insert(key, std::move(field));
        }
        return found.value();
    }

    // Xero's contact fields: name, e-mail, four address lines, city, region, postal code,
    // country. A customer block comes back on many invoices, most often on invoices close
    // together. The cache is small, since each lane keeps one, and bounded so that an archive of
    // blocks that all differ keeps its memory flat.
    const std::string &xeroContactOf(const QString &customerInfo)
    {
        auto found = m_contacts.constFind(customerInfo);
        if (found != m_contacts.constEnd())
            return found.value();
        if (m_contacts.size() >= 4096)
            m_contacts.clear();
        const ExportContact contact = ContactOf(customerInfo);
        std::string fields;
        AppendCsvField(fields, contact.name);
        fields += ',';
        AppendCsvField(fields, contact.email);
        QStringList address = contact.address;
        // Four lines of address: what is left over shares the last one.
        while (address.size() > 4)
            address[3] += QStringLiteral(", ") + address.takeAt(4);
        for (int i = 0; i < 4; ++i) {
            fields += ',';
            AppendCsvField(fields, address.value(i));
        }
        fields += ",,,,"; // city, region, postal code, country
        return m_contacts.insert(customerInfo, std::move(fields)).value();
    }

    std::string *m_text = nullptr; // the rows of the batch being written
    std::string m_head; // reused for every invoice
    std::vector<TaxCode> m_taxCodes;
    QHash<qint64, std::string> m_dateFields; // importDate of each day met
    QHash<QString, std::string> m_contacts; // xeroContactOf
};

// The register's rows of one run, held until the last invoice has named every tax and the
// payments are read. The fields of each row stand in text, from the end of the row before it
// (HeldRow); its taxes name their tax by its place in names.
struct HeldRegister
{
    std::string text;
    std::vector<HeldRow> rows;
    std::vector<std::pair<int, qint64>> taxes; // the tax's place in names, its cents
    std::vector<QString> names;

    void clear()
    {
        text.clear();
        rows.clear();
        taxes.clear();
        names.clear();
    }
};

struct RegisterBatch
{
    ArchivedRun run;
    HeldRegister held;

    void clear()
    {
        run.clear();
        held.clear();
    }
};

// One lane's reading of the register's rows.
class RegisterLines : public LaneInvoices
{
public:
    // The register's lanes have less to do than the imports'.
    static constexpr std::size_t MostLanes = 3;

    explicit RegisterLines(const ExportSetup &setup) : LaneInvoices(setup, ArchivedCustomerLine | ArchivedTaxes) { }

    void hold(RegisterBatch &batch)
    {
        m_held = &batch.held;
        m_names.clear();
        read(batch.run);
    }

private:
    void take(const ArchivedInvoice &invoice, const QDate &day) override
    {
        HeldRegister &held = *m_held;
        HeldRow row;
        row.number = invoice.number;
        row.day = day;
        row.total = invoice.total(TotalRow);
        std::string &text = held.text;
        AppendNumber(text, invoice.number);
        text += ',';
        AppendIsoDate(text, day);
        text += ',';
        row.dateEnd = text.size();
        text += ',';
        AppendCsvField(text, ContactName(invoice.customerInfo));
        text += ',';
        const QString subtotalText = invoice.total(SubtotalRow);
        AppendDecimal(text, subtotalText);
        row.subtotalEnd = text.size();
        // The whole-cent tax takes a subtotal as Calculate writes it ("$112.00") alone.
        qint64 subtotalCents = -1;
        if (IsWrittenMoney(subtotalText))
            ReadPlainCents(subtotalText, subtotalCents);
        std::optional<double> subtotal; // read when a tax needs it
        for (const ArchivedTax &tax : invoice.taxes) {
            auto found = m_names.constFind(tax.name);
            if (found == m_names.constEnd()) {
                found = m_names.insert(tax.name, static_cast<int>(held.names.size()));
                held.names.push_back(tax.name);
            }
            qint64 cents = 0;
            if (!ExactTaxCents(tax.percent, subtotalCents, cents)) {
                if (!subtotal) {
                    double read = 0;
                    ReadNumber(StripDollar(subtotalText), read);
                    subtotal = read;
                }
                cents = TaxCents(tax, *subtotal);
            }
            held.taxes.emplace_back(found.value(), cents);
        }
        row.taxesEnd = held.taxes.size();
        text += ',';
        AppendDecimal(text, invoice.total(ShippingRow));
        text += ',';
        AppendDecimal(text, invoice.total(TotalRow));
        text += ',';
        row.end = text.size();
        held.rows.push_back(std::move(row));
        ++m_summary.invoices;
        ++m_summary.rows;
    }

    HeldRegister *m_held = nullptr; // of the batch being read
    QHash<QString, int> m_names; // the places of the batch's tax names
};

class Exporter
{
public:
    Exporter(const QString &archiveFile, ExportFormat format, const ReportPeriod &period, const ExportMapping &mapping,
             const QDate &asOf, const QLocale &locale, const std::shared_future<PaymentBook> &book, QIODevice &file)
        : m_setup {archiveFile, format, period, mapping, asOf, locale, ImportDatePattern(locale), {}, {}, book},
          m_file(file)
    {
        AppendCsvField(m_setup.accountCode, mapping.accountCode);
        AppendCsvField(m_setup.noTaxCode, mapping.noTaxCode);
    }

    // Reads the archive in runs on the lanes, beside the one pass over the file; Xero's and
    // QuickBooks' rows are written as they are made, the register's held until finish().
    // False when a write failed.
    bool read()
    {
        if (m_setup.format == ExportFormat::Register) {
            return readInLanes<RegisterBatch, RegisterLines>(
                m_registerLines, [](RegisterLines &lines, RegisterBatch &batch) { lines.hold(batch); },
                [this](RegisterBatch &batch) {
                    takeHeld(batch.held);
                    return true;
                });
        }
        const QStringList headings = m_setup.format == ExportFormat::Xero ? XeroHeadings() : QuickBooksHeadings();
        if (!WriteAndStartSync(m_file, CsvLine(headings).toUtf8().toStdString()))
            return false;
        return readInLanes<ImportBatch, ImportLines>(
            m_importLines, [](ImportLines &lines, ImportBatch &batch) { lines.write(batch); },
            [this](ImportBatch &batch) { return WriteAndStartSync(m_file, batch.text); });
    }

    // Writes what is still held; false when a write failed.
    bool finish()
    {
        // The book is waited for even when no invoice needed it: a damaged Payments.json is
        // reported, not passed over.
        m_setup.book.get();
        if (m_setup.format == ExportFormat::Register && !finishRegister())
            return false;
        m_summary.unmappedTaxNames = QStringList(m_unmapped.begin(), m_unmapped.end());
        return true;
    }

    const ExportSummary &summary() const { return m_summary; }

private:
    template<class Batch, class Lines>
    bool readInLanes(std::vector<std::unique_ptr<Lines>> &lines, const std::function<void(Lines &, Batch &)> &make,
                     const std::function<bool(Batch &)> &deliver)
    {
        const std::size_t count = OrderedLanes<Batch>::LaneCount(Lines::MostLanes);
        for (std::size_t lane = 0; lane < count; ++lane)
            lines.push_back(std::make_unique<Lines>(m_setup));
        const bool delivered = ReadRunsOnLanes<Batch>(
            m_setup.archiveFile, count, [&](std::size_t lane, Batch &batch) { make(*lines[lane], batch); },
            [&](std::size_t, Batch &batch) { return deliver(batch); });
        for (const std::unique_ptr<Lines> &lane : lines) {
            const ExportSummary &part = lane->summary();
            m_summary.invoices += part.invoices;
            m_summary.rows += part.rows;
            m_summary.noReadableDate += part.noReadableDate;
            m_summary.withoutLines += part.withoutLines;
            m_summary.noTaxCodeMissing = m_summary.noTaxCodeMissing || part.noTaxCodeMissing;
            m_unmapped.insert(lane->unmapped().begin(), lane->unmapped().end());
        }
        return delivered;
    }

    // A run's held rows, in turn: their texts follow those before, their taxes take the places
    // of their names among all the names met.
    void takeHeld(HeldRegister &held)
    {
        std::vector<int> places;
        places.reserve(held.names.size());
        for (const QString &name : held.names) {
            auto found = m_taxIndex.constFind(name);
            if (found == m_taxIndex.constEnd()) {
                found = m_taxIndex.insert(name, static_cast<int>(m_taxNames.size()));
                m_taxNames.push_back(name);
            }
            places.push_back(found.value());
        }
        const std::size_t textFrom = m_held.size(), taxesFrom = m_heldTaxes.size();
        m_held += held.text;
        for (const auto &[place, cents] : held.taxes)
            m_heldTaxes.emplace_back(places[static_cast<std::size_t>(place)], cents);
        for (HeldRow &row : held.rows) {
            row.dateEnd += textFrom;
            row.subtotalEnd += textFrom;
            row.end += textFrom;
            row.taxesEnd += taxesFrom;
            m_register.push_back(std::move(row));
        }
    }

    bool finishRegister()
    {
        QStringList sorted(m_taxNames.begin(), m_taxNames.end());
        sorted.sort();
        // The column of each tax in the order the names were met.
        std::vector<int> column(m_taxNames.size());
        for (int i = 0; i < sorted.size(); ++i)
            column[static_cast<std::size_t>(m_taxIndex.value(sorted.at(i)))] = i;
        std::string line = CsvLine(RegisterHeadings(sorted)).toUtf8().toStdString();
        std::vector<qint64> amounts(m_taxNames.size());
        std::size_t from = 0, taxesFrom = 0;
        for (const HeldRow &row : m_register) {
            const InvoiceStanding standing = m_setup.standingOf(row.number, row.day, row.total);
            std::fill(amounts.begin(), amounts.end(), 0);
            for (std::size_t t = taxesFrom; t < row.taxesEnd; ++t) {
                const auto &[index, cents] = m_heldTaxes[t];
                amounts[static_cast<std::size_t>(column[static_cast<std::size_t>(index)])] += cents;
            }
            line.append(m_held, from, row.dateEnd - from);
            AppendIsoDate(line, standing.due);
            line.append(m_held, row.dateEnd, row.subtotalEnd - row.dateEnd);
            for (const qint64 cents : amounts) {
                line += ',';
                AppendCents(line, cents);
            }
            line.append(m_held, row.subtotalEnd, row.end - row.subtotalEnd);
            AppendCents(line, standing.paid);
            line += ',';
            if (standing.hasTotal)
                AppendCents(line, standing.balance);
            line += ',';
            AppendCsvField(line, StatusText(standing.status));
            line += "\r\n";
            if (line.size() >= WriteSize) {
                if (!WriteAndStartSync(m_file, line))
                    return false;
                line.clear(); // keeps its memory for the next rows
            }
            from = row.end;
            taxesFrom = row.taxesEnd;
        }
        return WriteAndStartSync(m_file, line);
    }

    ExportSetup m_setup;
    QIODevice &m_file;
    ExportSummary m_summary;
    std::set<QString> m_unmapped;
    std::vector<std::unique_ptr<ImportLines>> m_importLines; // one for each lane, which uses it alone
    std::vector<std::unique_ptr<RegisterLines>> m_registerLines;
    // The register's taxes in the order they were met, and their places in it.
    std::vector<QString> m_taxNames;
    QHash<QString, int> m_taxIndex;
    // The register's rows, their fields and their taxes (index into the names met, cents).
    std::vector<HeldRow> m_register;
    std::string m_held;
    std::vector<std::pair<int, qint64>> m_heldTaxes;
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
    // Each line is looked at where it stands in the block; only what the contact keeps is
    // copied. Lines end at CR LF, LF or CR, as everywhere else the program reads a block.
    const QStringView block(customerInfo);
    qsizetype from = 0;
    bool first = true;
    while (from <= block.size()) {
        qsizetype end = from;
        while (end < block.size() && block.at(end) != u'\r' && block.at(end) != u'\n')
            ++end;
        const QStringView line = block.mid(from, end - from).trimmed();
        from = end + (end + 1 < block.size() && block.at(end) == u'\r' && block.at(end + 1) == u'\n' ? 2 : 1);
        if (first) {
            contact.name = line.toString();
            first = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        QStringView label, value;
        if (SplitLabel(line, label, value)) {
            if (value.isEmpty())
                continue; // a label left unfilled, "Fax:"
            if (IsEmailLabel(label)) {
                if (contact.email.isEmpty())
                    contact.email = value.toString();
                continue;
            }
            if (IsContactLabel(label))
                continue;
            if (label.compare(QLatin1String("address"), Qt::CaseInsensitive) == 0) {
                contact.address << value.toString();
                continue;
            }
        }
        contact.address << line.toString();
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
    const std::shared_future<PaymentBook> book
        = std::async(std::launch::async, [&] { return LoadPaymentBook(paymentsFile); }).share();
    ExportSummary summary;
    QString reason;
    // A failure of the archive or the book leaves through here: the file is then not replaced,
    // and the future's end waits for the book's thread.
    const bool written = TryWriteFileDurably(
        outFile,
        [&](QIODevice &file) {
            Exporter exporter(archiveFile, format, period, mapping, asOf, locale, book, file);
            if (!OnFile(archiveFile, [&] { return exporter.read(); }))
                return false;
            const bool written = exporter.finish();
            summary = exporter.summary();
            return written;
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
