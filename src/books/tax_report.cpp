#include "books/tax_report.h"

#include "books/cents.h"
#include "books/csv_text.h"
#include "books/invoice_date.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"
#include "storage/archive_list.h"
#include "storage/store_error.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <numeric>

namespace tally {

namespace {

// Products of two amounts in cents overflow 64 bits long before either amount is implausible.
__extension__ typedef __int128 Wide;

// value × times / over, rounded to the nearest cent, halves away from zero.
qint64 RoundedQuotient(qint64 value, qint64 times, qint64 over)
{
    // Division truncates towards zero and the remainder takes the product's sign, so the nearest
    // cent is settled afterwards from the remainder. 5 × 1 / 2 gives 2 remainder 1, and twice 1
    // reaches 2, so the result is 3; -5 gives -3. over must not be 0.
    const Wide product = Wide(value) * times;
    Wide quotient = product / over;
    const Wide remainder = product % over;
    // The direction comes from the signs of product and over, not from quotient, which may be 0:
    // -1 × 1 / 2 has quotient 0 and must still become -1.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (over < 0 ? -Wide(over) : Wide(over)))
        quotient += (product < 0) != (over < 0) ? -1 : 1;
    return static_cast<qint64>(quotient);
}

struct TaxFigure
{
    const QString *name = nullptr; // in the invoice read
    double percent = 0;
    qint64 cents = 0;
};

// An invoice's figures as Calculate would leave them, computed from its stored Subtotal.
struct Figures
{
    bool readable = false; // Subtotal, Shipping and Total are amounts
    bool taxTicked = false; // a tax counts, even one whose % does not read
    // tax is the sum of the taxes computed here, while storedTax and storedTotal are what the
    // invoice says. Comparing the two sides is what fills problem.
    qint64 subtotal = 0, shipping = 0, tax = 0, storedTax = 0, storedTotal = 0;
    std::vector<TaxFigure> taxes;
    QString problem; // why the invoice needs recalculating; empty when it does not

    qint64 total() const { return subtotal + tax + shipping; }
};

// The Subtotal as Calculate reads it, in cents and as a double. An amount as the program writes
// it is the double nearest its cents over 100, which the division gives as reading the text
// would: both numbers are exact, and a division rounds correctly. So the text is not taken apart
// a second time.
bool ReadSubtotal(const QString &text, qint64 &cents, double &subtotal)
{
    if (ReadPlainCents(text, cents) && cents != 0 && std::llabs(cents) <= (qint64(1) << 53)) {
        subtotal = static_cast<double>(cents) / 100;
        return true;
    }
    return ReadCents(text, cents) && ReadNumber(StripDollar(text).trimmed(), subtotal);
}

// Reads one invoice's figures after another; the figures of one point into it.
class FigureReader
{
public:
    // The figures of the invoice, until the next one is read.
    const Figures &read(const ArchivedInvoice &invoice);

private:
    bool readPercent(const QString &text, double &percent);

    Figures m_figures;
    QHash<QString, std::pair<bool, double>> m_percents; // an archive types few rates
};

const Figures &FigureReader::read(const ArchivedInvoice &invoice)
{
    Figures &figures = m_figures;
    figures.taxTicked = false;
    figures.subtotal = figures.shipping = figures.tax = figures.storedTax = figures.storedTotal = 0;
    figures.taxes.clear();
    figures.problem.clear();
    const bool storedTaxRead = ReadCents(invoice.total(TaxTotalRow), figures.storedTax);
    double subtotal = 0;
    figures.readable = ReadSubtotal(invoice.total(SubtotalRow), figures.subtotal, subtotal)
        && ReadCents(invoice.total(ShippingRow), figures.shipping)
        && ReadCents(invoice.total(TotalRow), figures.storedTotal);
    if (!figures.readable) {
        figures.problem = QStringLiteral("Subtotal, Shipping or Total is not an amount");
        return figures;
    }
    figures.taxTicked = !invoice.taxes.empty();
    bool percentsRead = true;
    for (const ArchivedTax &tax : invoice.taxes) {
        double percent = 0;
        qint64 cents = 0;
        // Calculate skips a tax whose % does not read (and says so), so it adds nothing here.
        if (!readPercent(tax.percent, percent) || !RoundMoneyCents(percent / 100 * subtotal, cents)) {
            percentsRead = false;
            continue;
        }
        figures.taxes.push_back({&tax.name, percent, cents});
        figures.tax += cents;
    }
    if (!percentsRead)
        figures.problem = QStringLiteral("A tax's % is not a number");
    else if (!storedTaxRead || figures.storedTax != figures.tax)
        figures.problem = QStringLiteral("Tax Total differs from its taxes");
    else if (figures.storedTotal != figures.total())
        figures.problem = QStringLiteral("Total differs from its parts");
    return figures;
}

bool FigureReader::readPercent(const QString &text, double &percent)
{
    const auto found = m_percents.constFind(text);
    if (found != m_percents.constEnd()) {
        percent = found->second;
        return found->first;
    }
    const bool read = ReadNumber(text, percent);
    if (m_percents.size() < 1000)
        m_percents.insert(text, {read, percent});
    return read;
}

// What a period counts of one invoice: the whole of it, or the part of it its payments paid.
struct Parts
{
    qint64 subtotal = 0, shipping = 0;
    std::vector<qint64> taxes; // in the order of Figures::taxes

    void clear(std::size_t taxCount)
    {
        subtotal = shipping = 0;
        taxes.assign(taxCount, 0);
    }
    qint64 tax() const
    {
        qint64 sum = 0;
        for (const qint64 cents : taxes)
            sum += cents;
        return sum;
    }
};

// The parts of the figures that paid cents of the invoice's total pay for (paid lies between 0
// and the total). Each tax and the shipping are their share rounded to the cent; the subtotal
// takes what is left, so the parts add up to paid exactly, and all of the total pays for
// exactly the figures.
void PartsPaid(const Figures &figures, qint64 paid, Parts &parts)
{
    const qint64 total = figures.total();
    if (total == 0 || paid == 0) {
        parts.clear(figures.taxes.size());
        return;
    }
    qint64 rest = paid;
    parts.taxes.resize(figures.taxes.size());
    for (std::size_t i = 0; i < figures.taxes.size(); ++i) {
        parts.taxes[i] = RoundedQuotient(figures.taxes[i].cents, paid, total);
        rest -= parts.taxes[i];
    }
    parts.shipping = RoundedQuotient(figures.shipping, paid, total);
    parts.subtotal = rest - parts.shipping;
}

using DayPaid = std::pair<QDate, qint64>; // a payment's day (invalid: its date does not read) and cents

// What the report takes of one invoice's record in the book.
struct CashRecord
{
    int number = 0;
    bool isVoid = false;
    bool paidInPeriod = false;
    bool unreadableDate = false;
    std::size_t first = 0, count = 0; // its payments in the book's list
};

// What the report takes of Payments.json: the void invoices and, on the payment date, the
// invoices with a payment in the period or one whose date does not read, each with its payments
// by day, those whose date does not read last. The loader makes it on the thread that reads the
// file, so that none of this work waits in the archive's pass.
class CashBook
{
public:
    CashBook(const ReportPeriod &period, ReportBasis basis) : m_period(period), m_basis(basis) { }

    void take(const PaidRecord &paid);
    // After the last record.
    void finish();
    const CashRecord *find(int number) const;
    // Whether an invoice may count or be listed: on the payment date one with a record that is
    // not void, on the invoice date any but a void one.
    bool mayCount(int number) const
    {
        const CashRecord *record = find(number);
        return m_basis == ReportBasis::PaymentDate ? record && !record->isVoid : !record || !record->isVoid;
    }
    std::size_t size() const { return m_records.size(); }
    const DayPaid *paymentsOf(const CashRecord &record) const { return m_payments.data() + record.first; }

private:
    ReportPeriod m_period;
    ReportBasis m_basis;
    std::vector<CashRecord> m_records; // by number, once finished
    std::vector<DayPaid> m_payments;
    // By number, 1 + the place of its record, 0 for none: every invoice of the archive is looked up.
    std::vector<std::uint32_t> m_places;
};

void CashBook::take(const PaidRecord &paid)
{
    CashRecord record;
    record.number = paid.number;
    record.isVoid = paid.isVoid;
    if (!record.isVoid && m_basis == ReportBasis::PaymentDate) {
        for (const DayPaid &payment : paid.payments) {
            record.unreadableDate = record.unreadableDate || !payment.first.isValid();
            record.paidInPeriod = record.paidInPeriod || m_period.contains(payment.first);
        }
        if (!record.paidInPeriod && !record.unreadableDate)
            return;
        record.first = m_payments.size();
        record.count = paid.payments.size();
        m_payments.insert(m_payments.end(), paid.payments.begin(), paid.payments.end());
        const auto earlier = [](const DayPaid &a, const DayPaid &b) {
            if (a.first.isValid() != b.first.isValid())
                return a.first.isValid();
            return a.first < b.first;
        };
        const auto begin = m_payments.begin() + static_cast<std::ptrdiff_t>(record.first);
        if (!std::is_sorted(begin, m_payments.end(), earlier))
            std::stable_sort(begin, m_payments.end(), earlier);
    } else if (!record.isVoid) {
        return; // on the invoice date only the void invoices matter
    }
    m_records.push_back(record);
}

void CashBook::finish()
{
    // A file lists its invoices by number, as they were written, unless edited by hand.
    const auto byNumber = [](const CashRecord &a, const CashRecord &b) { return a.number < b.number; };
    if (!std::is_sorted(m_records.begin(), m_records.end(), byNumber))
        std::sort(m_records.begin(), m_records.end(), byNumber);
    // A number beyond these is no archived invoice.
    const auto archived
        = [](const CashRecord &record) { return record.number >= 0 && record.number <= HighestInvoiceNumber; };
    const auto last = std::find_if(m_records.rbegin(), m_records.rend(), archived);
    if (last != m_records.rend())
        m_places.assign(static_cast<std::size_t>(last->number) + 1, 0);
    for (std::size_t at = 0; at < m_records.size(); ++at) {
        if (archived(m_records[at]))
            m_places[static_cast<std::size_t>(m_records[at].number)] = static_cast<std::uint32_t>(at + 1);
    }
}

const CashRecord *CashBook::find(int number) const
{
    if (number >= 0 && number <= HighestInvoiceNumber) {
        const auto at = static_cast<std::size_t>(number);
        return at < m_places.size() && m_places[at] > 0 ? &m_records[m_places[at] - 1] : nullptr;
    }
    const auto found = std::lower_bound(m_records.begin(), m_records.end(), number,
                                        [](const CashRecord &record, int n) { return record.number < n; });
    return found != m_records.end() && found->number == number ? &*found : nullptr;
}

CashBook CashBookOf(const PaymentBook &book, const ReportPeriod &period, ReportBasis basis)
{
    CashBook cash(period, basis);
    QHash<QString, QDate> days; // a book holds few distinct days for many payments
    PaidRecord paid;
    for (const auto &[number, record] : book.records) {
        paid.number = number;
        paid.isVoid = record.isVoid;
        paid.payments.clear();
        if (!record.isVoid && basis == ReportBasis::PaymentDate) {
            for (const Payment &payment : record.payments) {
                auto day = days.constFind(payment.date);
                if (day == days.constEnd())
                    day = days.insert(payment.date, ReadIsoDate(payment.date));
                paid.payments.emplace_back(*day, payment.cents());
            }
        }
        cash.take(paid);
    }
    cash.finish();
    return cash;
}

// By day, then number. An archive most often numbers its invoices in the order of their dates,
// and a period's invoices are dated on few days: out of order, they are dealt out to their days,
// each moved once and in the order they came, and only a day whose invoices came out of number
// order is sorted again. Days spread over more time than a table of them is worth are sorted as
// a whole.
void SortByDay(std::vector<ReportedInvoice> &invoices)
{
    const auto byDay = [](const ReportedInvoice &a, const ReportedInvoice &b) {
        return a.day != b.day ? a.day < b.day : a.number < b.number;
    };
    if (std::is_sorted(invoices.begin(), invoices.end(), byDay))
        return;
    qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
    for (const ReportedInvoice &invoice : invoices) {
        if (invoice.day.isValid()) {
            first = std::min(first, invoice.day.toJulianDay());
            last = std::max(last, invoice.day.toJulianDay());
        }
    }
    const qint64 days = first <= last ? last - first + 1 : 0;
    if (days > 4 * static_cast<qint64>(invoices.size()) + 1000) {
        std::stable_sort(invoices.begin(), invoices.end(), byDay);
        return;
    }
    // Slot 0 is for the invoices without a readable day, which come first.
    const auto slot = [&](const ReportedInvoice &invoice) {
        return invoice.day.isValid() ? static_cast<std::size_t>(invoice.day.toJulianDay() - first) + 1 : 0;
    };
    std::vector<std::size_t> next(static_cast<std::size_t>(days) + 2, 0);
    for (const ReportedInvoice &invoice : invoices)
        ++next[slot(invoice) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<std::size_t> order(invoices.size());
    for (std::size_t i = 0; i < invoices.size(); ++i)
        order[next[slot(invoices[i])]++] = i;
    std::vector<ReportedInvoice> sorted;
    sorted.reserve(invoices.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(invoices[i]));
    for (auto day = sorted.begin(); day != sorted.end();) {
        const auto end
            = std::find_if(day, sorted.end(), [&](const ReportedInvoice &invoice) { return invoice.day != day->day; });
        if (!std::is_sorted(day, end, byDay))
            std::stable_sort(day, end, byDay);
        day = end;
    }
    invoices.swap(sorted);
}

// Cells are escaped here, so callers pass plain text; a cell escaped beforehand would show its
// entities to the reader.
QString HtmlRow(const QStringList &cells, bool header)
{
    QString row = QStringLiteral("<tr>");
    for (const QString &cell : cells)
        row += (header ? QStringLiteral("<th>%1</th>") : QStringLiteral("<td>%1</td>")).arg(cell.toHtmlEscaped());
    return row + QStringLiteral("</tr>");
}

QString HtmlTable(const QStringList &header, const std::vector<QStringList> &rows)
{
    QString table = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    table += HtmlRow(header, true);
    for (const QStringList &row : rows)
        table += HtmlRow(row, false);
    return table + QStringLiteral("</table>");
}

// Shared by the CSV and the HTML report; both build their tax rows in this column order, so a
// change here needs the same change in both.
QStringList TaxHeader()
{
    return {QStringLiteral("Tax"), QStringLiteral("Rate %"), QStringLiteral("Taxable amount"),
            QStringLiteral("Tax amount"), QStringLiteral("Invoices")};
}

} // namespace

// The builder's workings, shared with the loader, which starts reading the archive before
// Payments.json is read.
struct TaxReportState
{
    TaxReportState(const ReportPeriod &period, ReportBasis basis, const QLocale &locale);

    void setBook(CashBook &&book);
    // Whether an invoice may count or be listed: before the book is known, by its date alone.
    bool mayMatter(const QString &date);
    // Once the book is known, by its number.
    bool mayMatter(int number) const;
    void add(const ArchivedInvoice &invoice);
    TaxReport finish();

private:
    ReportedInvoice reported(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures) const;
    void count(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures, const Parts &parts);
    void addToMonth(const QDate &day, qint64 cents);
    TaxLine &lineOf(const QString &name, double percent);

    // Name and rate together make a report line, so one name at 5% and at 7% gives two lines. The
    // order used here is also the order of the taxes in the finished report.
    struct LineKey
    {
        QString name;
        double percent = 0;
        bool operator<(const LineKey &other) const
        {
            return name != other.name ? name < other.name : percent < other.percent;
        }
    };

    TaxReport m_report;
    int m_firstYear = 0, m_firstMonth = 0; // of the period
    InvoiceDateReader m_dates;
    CashBook m_book;
    FigureReader m_figures;
    Parts m_counted, m_before, m_after; // kept from one invoice to the next, for their memory
    std::map<LineKey, TaxLine> m_lines;
    // The lines found so far, each with its name's text: the archive's reader shares one text
    // for each name, so that most invoices' taxes find their line by the text itself.
    struct KnownLine
    {
        QString name;
        double percent;
        TaxLine *line;
    };
    std::vector<KnownLine> m_known;
};

TaxReportState::TaxReportState(const ReportPeriod &period, ReportBasis basis, const QLocale &locale)
    : m_dates(locale), m_book(period, basis)
{
    m_report.period = period;
    m_report.basis = basis;
    period.from.getDate(&m_firstYear, &m_firstMonth, nullptr);
    if (period.isValid()) {
        for (QDate month(period.from.year(), period.from.month(), 1); month <= period.to; month = month.addMonths(1))
            m_report.salesByMonth.emplace_back(month, 0);
    }
}

void TaxReportState::setBook(CashBook &&book)
{
    m_book = std::move(book);
    // On the payment date only invoices with a record are counted.
    if (m_report.basis == ReportBasis::PaymentDate)
        m_report.counted.reserve(m_book.size());
}

// A first sieve that may let through invoices add will drop, such as void ones. On the payment
// date the invoice's own date says nothing about when it was paid, so it cannot rule anything out.
bool TaxReportState::mayMatter(const QString &date)
{
    if (m_report.basis == ReportBasis::PaymentDate)
        return true;
    const QDate day = m_dates.read(date);
    return !day.isValid() || m_report.period.contains(day);
}

bool TaxReportState::mayMatter(int number) const
{
    return m_book.mayCount(number);
}

// Fills an entry with the whole invoice's figures; count replaces them with the counted parts, and
// some callers put their own reason in place of the problem.
ReportedInvoice TaxReportState::reported(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures) const
{
    ReportedInvoice reported;
    reported.number = invoice.number;
    reported.date = invoice.date;
    reported.day = day;
    reported.customer = FirstLineOf(invoice.customerInfo);
    reported.subtotal = figures.subtotal;
    reported.tax = figures.tax;
    reported.shipping = figures.shipping;
    // Without readable figures there is no computed total to show, so the stored one is used; it
    // is 0 if reading stopped before that row.
    reported.total = figures.readable ? figures.total() : figures.storedTotal;
    reported.storedTax = figures.storedTax;
    reported.reason = figures.problem;
    return reported;
}

void TaxReportState::addToMonth(const QDate &day, qint64 cents)
{
    int year = 0, month = 0;
    day.getDate(&year, &month, nullptr); // one conversion of the day, where year() and month() make two
    const qint64 at = qint64(year - m_firstYear) * 12 + month - m_firstMonth;
    if (at >= 0 && at < static_cast<qint64>(m_report.salesByMonth.size()))
        m_report.salesByMonth[static_cast<std::size_t>(at)].second += cents;
}

TaxLine &TaxReportState::lineOf(const QString &name, double percent)
{
    // A text held here is not freed, so another text at its place holds the same characters.
    for (const KnownLine &known : m_known) {
        if (known.percent == percent && known.name.constData() == name.constData() && known.name.size() == name.size())
            return *known.line;
    }
    TaxLine &line = m_lines[{name, percent}];
    if (line.rate.isEmpty()) {
        line.name = name;
        line.rate = QuantityText(percent);
    }
    if (m_known.size() < 64)
        m_known.push_back({name, percent, &line});
    return line;
}

void TaxReportState::count(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures, const Parts &parts)
{
    ReportedInvoice counted = reported(invoice, day, figures);
    counted.subtotal = parts.subtotal;
    counted.tax = parts.tax();
    counted.shipping = parts.shipping;
    counted.total = parts.subtotal + counted.tax + parts.shipping;
    counted.reason.clear();

    m_report.salesExcludingTax += parts.subtotal;
    m_report.shipping += parts.shipping;
    m_report.tax += counted.tax;
    if (!figures.taxTicked)
        m_report.zeroRated += parts.subtotal;
    for (std::size_t i = 0; i < figures.taxes.size(); ++i) {
        const TaxFigure &tax = figures.taxes[i];
        TaxLine &line = lineOf(*tax.name, tax.percent);
        line.tax += parts.taxes[i];
        // A tax typed twice on one invoice taxes its subtotal twice but sells it once.
        const auto sameLine
            = [&](const TaxFigure &other) { return *other.name == *tax.name && other.percent == tax.percent; };
        if (std::none_of(figures.taxes.begin(), figures.taxes.begin() + static_cast<std::ptrdiff_t>(i), sameLine)) {
            line.taxable += parts.subtotal;
            ++line.invoices;
        }
    }
    ++m_report.invoiceCount;
    m_report.counted.push_back(std::move(counted));
}

void TaxReportState::add(const ArchivedInvoice &invoice)
{
    const CashRecord *record = m_book.find(invoice.number);
    if (record && record->isVoid)
        return;
    if (m_report.basis == ReportBasis::InvoiceDate) {
        const QDate day = m_dates.read(invoice.date);
        if (!day.isValid()) {
            ReportedInvoice unread = reported(invoice, day, m_figures.read(invoice));
            unread.reason = QStringLiteral("The date does not read as a date");
            m_report.noReadableDate.push_back(std::move(unread));
            return;
        }
        if (!m_report.period.contains(day))
            return;
        const Figures &figures = m_figures.read(invoice);
        if (figures.readable) {
            Parts &whole = m_counted;
            whole.clear(figures.taxes.size());
            whole.subtotal = figures.subtotal;
            whole.shipping = figures.shipping;
            for (std::size_t i = 0; i < figures.taxes.size(); ++i)
                whole.taxes[i] = figures.taxes[i].cents;
            count(invoice, day, figures, whole);
            addToMonth(day, figures.subtotal);
        }
        if (!figures.problem.isEmpty())
            m_report.needsRecalculating.push_back(reported(invoice, day, figures));
        return;
    }

    if (!record)
        return;
    const CashRecord &cash = *record;
    const QDate day = m_dates.read(invoice.date);
    const Figures &figures = m_figures.read(invoice);
    if (cash.unreadableDate) {
        ReportedInvoice unread = reported(invoice, day, figures);
        unread.reason = QStringLiteral("A payment's date does not read as a date");
        m_report.noReadableDate.push_back(std::move(unread));
    }
    if (!cash.paidInPeriod)
        return;
    if (figures.readable) {
        // Payments are taken in the order they were made, each paying for its share of the
        // invoice; what is paid beyond the total (or refunded below nothing) sells nothing.
        const qint64 total = figures.total();
        const qint64 low = std::min<qint64>(0, total), high = std::max<qint64>(0, total);
        Parts &inPeriod = m_counted, &before = m_before, &after = m_after;
        for (Parts *parts : {&inPeriod, &before, &after})
            parts->clear(figures.taxes.size());
        qint64 paid = 0;
        const DayPaid *payments = m_book.paymentsOf(cash);
        for (std::size_t i = 0; i < cash.count; ++i) {
            const auto &[paidOn, cents] = payments[i];
            paid += cents;
            PartsPaid(figures, std::clamp(paid, low, high), after);
            if (m_report.period.contains(paidOn)) {
                inPeriod.subtotal += after.subtotal - before.subtotal;
                inPeriod.shipping += after.shipping - before.shipping;
                for (std::size_t i = 0; i < inPeriod.taxes.size(); ++i)
                    inPeriod.taxes[i] += after.taxes[i] - before.taxes[i];
                addToMonth(paidOn, after.subtotal - before.subtotal);
            }
            std::swap(before, after);
        }
        count(invoice, day, figures, inPeriod);
    }
    if (!figures.problem.isEmpty())
        m_report.needsRecalculating.push_back(reported(invoice, day, figures));
}

TaxReport TaxReportState::finish()
{
    m_report.taxes.clear();
    for (const auto &entry : m_lines)
        m_report.taxes.push_back(entry.second);
    m_report.totalInvoiced = m_report.salesExcludingTax + m_report.shipping + m_report.tax;
    SortByDay(m_report.counted);
    return std::move(m_report);
}

TaxReportBuilder::TaxReportBuilder(const ReportPeriod &period, ReportBasis basis, const PaymentBook &book,
                                   const QLocale &locale)
    : m_state(std::make_unique<TaxReportState>(period, basis, locale))
{
    m_state->setBook(CashBookOf(book, period, basis));
}

// Defined here, where TaxReportState is complete, because the unique_ptr needs the full type to
// delete it. A builder that was moved from holds no state and must not be used until assigned
// again.
TaxReportBuilder::~TaxReportBuilder() = default;
TaxReportBuilder::TaxReportBuilder(TaxReportBuilder &&) noexcept = default;
TaxReportBuilder &TaxReportBuilder::operator=(TaxReportBuilder &&) noexcept = default;

void TaxReportBuilder::add(const ArchivedInvoice &invoice)
{
    m_state->add(invoice);
}

TaxReport TaxReportBuilder::finish()
{
    return m_state->finish();
}

TaxReport LoadTaxReport(const QString &archiveFile, const QString &paymentsFile, const ReportPeriod &period,
                        ReportBasis basis, const QLocale &locale)
{
    // Asked as each invoice starts, which asking the future would cost more. Set also when the
    // file fails, so that its error ends the archive's reading at once.
    std::atomic<bool> bookDone {false};
    std::future<CashBook> book = std::async(std::launch::async, [&] {
        struct Done
        {
            std::atomic<bool> &done;
            ~Done() { done.store(true, std::memory_order_release); }
        };
        const Done done {bookDone};
        CashBook cash(period, basis);
        ReadPaidRecords(paymentsFile, [&](const PaidRecord &record) { cash.take(record); });
        cash.finish();
        return cash;
    });
    TaxReportState state(period, basis, locale);
    // Invoices read before the book is in wait for it; they hold only what the report reads.
    std::vector<ArchivedInvoice> waiting;
    bool haveBook = false;
    const auto bookIn = [&] {
        if (haveBook || !bookDone.load(std::memory_order_acquire))
            return haveBook;
        state.setBook(book.get());
        haveBook = true;
        for (const ArchivedInvoice &invoice : waiting)
            state.add(invoice);
        std::vector<ArchivedInvoice>().swap(waiting);
        return true;
    };
    // A failure of the archive leaves through the future's end, which waits for the book.
    OnFile(archiveFile, [&] {
        ReadArchivedInvoices(
            archiveFile, ArchivedTaxes | ArchivedCustomerLine,
            [&](const ArchivedInvoice &invoice) {
                if (bookIn()) {
                    state.add(invoice);
                } else if (state.mayMatter(invoice.date)) {
                    waiting.push_back(invoice);
                }
            },
            // On the invoice date only the period's invoices and those without a readable date count.
            [&](const QString &date) { return state.mayMatter(date); },
            // Once the book is in, on the payment date only the invoices paid in the period count.
            [&](int number) { return !bookIn() || state.mayMatter(number); });
    });
    if (!haveBook) {
        book.wait();
        bookIn();
    }
    return state.finish();
}

QString BasisText(ReportBasis basis)
{
    switch (basis) {
    case ReportBasis::InvoiceDate:
        return QStringLiteral("Invoice date");
    case ReportBasis::PaymentDate:
        return QStringLiteral("Payment date");
    }
    return QString();
}

QString TaxReportCsv(const TaxReport &report)
{
    QString csv = CsvLine(TaxHeader());
    for (const TaxLine &line : report.taxes)
        csv += CsvLine(
            {line.name, line.rate, DecimalText(line.taxable), DecimalText(line.tax), QString::number(line.invoices)});
    // An empty line parts the tax table from the sums, whose rows have two columns instead of
    // five.
    csv += QStringLiteral("\r\n");
    csv += CsvLine({QStringLiteral("Sales excluding tax"), DecimalText(report.salesExcludingTax)});
    csv += CsvLine({QStringLiteral("Shipping"), DecimalText(report.shipping)});
    csv += CsvLine({QStringLiteral("Tax"), DecimalText(report.tax)});
    csv += CsvLine({QStringLiteral("Total invoiced"), DecimalText(report.totalInvoiced)});
    return csv;
}

// Builds the page from a finished report, reusing rows for one table after another. The two
// problem sections are left out when their lists are empty; the other tables appear even without
// rows.
QString TaxReportHtml(const TaxReport &report)
{
    const QString from = report.period.from.toString(Qt::ISODate);
    const QString to = report.period.to.toString(Qt::ISODate);
    QString html = QStringLiteral("<html><body><h2>Tax and sales report, %1 to %2</h2>")
                       .arg(from.toHtmlEscaped(), to.toHtmlEscaped());
    html += QStringLiteral("<p>Period: %1 to %2<br>Basis: %3</p>")
                .arg(from.toHtmlEscaped(), to.toHtmlEscaped(), BasisText(report.basis).toHtmlEscaped());

    std::vector<QStringList> rows;
    for (const TaxLine &line : report.taxes)
        rows.push_back(
            {line.name, line.rate, CentsText(line.taxable), CentsText(line.tax), QString::number(line.invoices)});
    html += QStringLiteral("<h3>Taxes</h3>") + HtmlTable(TaxHeader(), rows);

    rows = {{QStringLiteral("Sales excluding tax"), CentsText(report.salesExcludingTax)},
            {QStringLiteral("of which zero-rated (no tax counted)"), CentsText(report.zeroRated)},
            {QStringLiteral("Shipping"), CentsText(report.shipping)},
            {QStringLiteral("Tax"), CentsText(report.tax)},
            {QStringLiteral("Total invoiced"), CentsText(report.totalInvoiced)},
            {QStringLiteral("Invoices"), QString::number(report.invoiceCount)}};
    html += QStringLiteral("<h3>Totals</h3>") + HtmlTable({QStringLiteral("Total"), QStringLiteral("Amount")}, rows);

    if (!report.needsRecalculating.empty()) {
        rows.clear();
        // The stored and computed taxes stand side by side so that the difference behind the
        // reason can be seen.
        for (const ReportedInvoice &invoice : report.needsRecalculating)
            rows.push_back({QString::number(invoice.number), invoice.date, invoice.customer,
                            CentsText(invoice.subtotal), CentsText(invoice.storedTax), CentsText(invoice.tax),
                            invoice.reason});
        html += QStringLiteral("<h3>Needs recalculating: open these invoices and press Calculate</h3>");
        html += QStringLiteral("<p>Those with amounts are counted with the taxes computed from their Subtotal.</p>");
        html += HtmlTable({QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"),
                           QStringLiteral("Subtotal"), QStringLiteral("Tax Total stored"),
                           QStringLiteral("Taxes computed"), QStringLiteral("Why")},
                          rows);
    }
    if (!report.noReadableDate.empty()) {
        rows.clear();
        for (const ReportedInvoice &invoice : report.noReadableDate)
            rows.push_back({QString::number(invoice.number), invoice.date, invoice.customer, CentsText(invoice.total),
                            invoice.reason});
        // The list means something different on each basis: the invoice's own date, or the date of
        // one of its payments.
        html += report.basis == ReportBasis::InvoiceDate
            ? QStringLiteral("<h3>No readable date: mend the Date box of these invoices</h3>")
            : QStringLiteral("<h3>No readable payment date: mend the payments of these invoices</h3>");
        html += HtmlTable({QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"),
                           QStringLiteral("Total"), QStringLiteral("Why")},
                          rows);
    }

    rows.clear();
    // These amounts are the parts count stored, so on the payment date they may be less than the
    // invoice's own figures.
    for (const ReportedInvoice &invoice : report.counted)
        rows.push_back({QString::number(invoice.number), invoice.date, invoice.customer, CentsText(invoice.subtotal),
                        CentsText(invoice.tax), CentsText(invoice.shipping), CentsText(invoice.total)});
    html += report.basis == ReportBasis::InvoiceDate
        ? QStringLiteral("<h3>Invoices counted</h3>")
        : QStringLiteral("<h3>Invoices counted: the parts paid in the period</h3>");
    html += HtmlTable({QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Customer"),
                       QStringLiteral("Subtotal"), QStringLiteral("Tax"), QStringLiteral("Shipping"),
                       QStringLiteral("Total")},
                      rows);
    return html + QStringLiteral("</body></html>");
}

} // namespace tally
