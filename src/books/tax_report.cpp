/*
 * Works out tax and sales for a period from archived invoices and a payment book, and writes the
 * result as CSV or HTML. Each invoice passes through add, which recomputes its figures from the
 * stored Subtotal, decides which part of them falls in the period, and hands that part to count
 * for the running sums. On the invoice date an invoice counts whole; on the payment date it counts
 * by the share its payments covered. The book must be set before the first add, since add looks up
 * void invoices and payments there, and finish comes last because it moves the report out.
 */
#include "books/tax_report.h"

#include "books/cents.h"
#include "books/csv_text.h"
#include "books/invoice_date.h"
#include "books/reuse_index.h"
#include "invoice/invoice_design.h"
#include "invoice/money_text.h"
#include "storage/store_error.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <unordered_map>
#include <unordered_set>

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

// An amount already rounded to cents, as whole cents; false where a double no longer holds
// every cent (or holds no number at all).
bool WholeCents(double amount, qint64 &cents)
{
    const double scaled = amount * 100.0;
    // The finite test is needed on its own, because a comparison with NaN is false and would let
    // it through to llround. On failure cents is left as it was.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9007199254740992.0)
        return false;
    // Rounding, not a cast alone: 0.29 * 100.0 is slightly under 29 in a double and would be cut
    // to 28.
    cents = static_cast<qint64>(std::llround(scaled));
    return true;
}

struct TaxFigure
{
    QString name;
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

// Reads the stored rows, recomputes each tax from the Subtotal, then compares the results with the
// stored Tax Total and Total. An invoice can be readable and still have a problem; add then both
// counts it and lists it.
Figures FiguresOf(const ArchivedInvoice &invoice)
{
    Figures figures;
    // Kept apart from readable: a Tax Total that does not read is a problem to report, but the
    // taxes are computed anyway, so the invoice can still be counted.
    const bool storedTaxRead = ReadCents(invoice.total(TaxTotalRow), figures.storedTax);
    double subtotal = 0;
    // The Subtotal is read twice, as cents for the sums and as a double for the percentages. The
    // chain stops at the first row that fails, so storedTotal stays 0 when an earlier row does not
    // read.
    figures.readable = ReadCents(invoice.total(SubtotalRow), figures.subtotal)
        && ReadNumber(StripDollar(invoice.total(SubtotalRow)).trimmed(), subtotal)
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
        if (!ReadNumber(tax.percent, percent) || !WholeCents(RoundMoney(percent / 100 * subtotal), cents)) {
            percentsRead = false;
            continue;
        }
        figures.taxes.push_back({tax.name, percent, cents});
        figures.tax += cents;
    }
    // The first reason found is the one shown. An unreadable % comes first because tax then lacks
    // that part, and the comparisons below would blame the stored totals for it. With Subtotal
    // 100.00, one 5% tax and Shipping 10.00, the stored figures must be 5.00 and 115.00.
    if (!percentsRead)
        figures.problem = QStringLiteral("A tax's % is not a number");
    else if (!storedTaxRead || figures.storedTax != figures.tax)
        figures.problem = QStringLiteral("Tax Total differs from its taxes");
    else if (figures.storedTotal != figures.total())
        figures.problem = QStringLiteral("Total differs from its parts");
    return figures;
}

// What a period counts of one invoice: the whole of it, or the part of it its payments paid.
struct Parts
{
    qint64 subtotal = 0, shipping = 0;
    std::vector<qint64> taxes; // in the order of Figures::taxes

    // taxCount must be the size of the matching Figures::taxes, since PartsPaid and count use the
    // same index for both.
    explicit Parts(std::size_t taxCount) : taxes(taxCount, 0) { }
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
    // The zero total has to leave early because it is the divisor below. parts must already hold
    // one entry for each tax, as the loop assigns by index.
    const qint64 total = figures.total();
    if (total == 0 || paid == 0) {
        parts = Parts(figures.taxes.size());
        return;
    }
    qint64 rest = paid;
    for (std::size_t i = 0; i < figures.taxes.size(); ++i) {
        parts.taxes[i] = RoundedQuotient(figures.taxes[i].cents, paid, total);
        rest -= parts.taxes[i];
    }
    parts.shipping = RoundedQuotient(figures.shipping, paid, total);
    // The subtotal absorbs the rounding. With subtotal 10000, tax 500, shipping 1000 and 3333 paid
    // of 11500, the tax part is 145 and the shipping part 290, which leaves 2898; the three add up
    // to 3333.
    parts.subtotal = rest - parts.shipping;
}

// One invoice's payments, by day, those whose date does not read last.
struct CashRecord
{
    std::vector<std::pair<QDate, qint64>> payments;
    bool paidInPeriod = false;
    bool unreadableDate = false;
};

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

    // Call it before the first add. mayMatter does not use the book and may be called earlier.
    void setBook(const PaymentBook &book);
    // Whether the invoice may count or be listed, before the book is known.
    bool mayMatter(const ArchivedInvoice &invoice) { return mayMatter(invoice.date); }
    bool mayMatter(const QString &date);
    void add(const ArchivedInvoice &invoice);
    TaxReport finish();

private:
    ReportedInvoice reported(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures) const;
    void count(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures, const Parts &parts);
    void addToMonth(const QDate &day, qint64 cents);
    QDate readIsoDate(const QString &text);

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
    InvoiceDateReader m_dates;
    // Days already parsed, by their text; invalid results are kept too.
    QHash<QString, QDate> m_isoDates;
    std::unordered_set<int> m_void;
    // Filled on the payment date basis alone, and just for invoices with a payment in the period
    // or a payment date that does not read.
    std::unordered_map<int, CashRecord> m_cash;
    std::map<LineKey, TaxLine> m_lines;
};

TaxReportState::TaxReportState(const ReportPeriod &period, ReportBasis basis, const QLocale &locale) : m_dates(locale)
{
    m_report.period = period;
    m_report.basis = basis;
    if (period.isValid()) {
        // One entry for each month the period touches, starting at 0: 15 January to 10 March gives
        // January, February and March. addToMonth finds a month by its distance from the first
        // entry, so there must be no gaps.
        for (QDate month(period.from.year(), period.from.month(), 1); month <= period.to; month = month.addMonths(1))
            m_report.salesByMonth.emplace_back(month, 0);
    }
}

QDate TaxReportState::readIsoDate(const QString &text)
{
    // A book holds few distinct days for many payments.
    const auto found = m_isoDates.constFind(text);
    if (found != m_isoDates.constEnd())
        return *found;
    const QDate day = ReadIsoDate(text);
    m_isoDates.insert(text, day);
    return day;
}

// Collects the void numbers on both bases and, on the payment date, the payments that add will
// need, put in order of day.
void TaxReportState::setBook(const PaymentBook &book)
{
    for (const auto &[number, record] : book.records) {
        if (record.isVoid) {
            m_void.insert(number);
            continue;
        }
        if (m_report.basis != ReportBasis::PaymentDate || record.payments.empty())
            continue;
        CashRecord cash;
        for (const Payment &payment : record.payments) {
            const QDate day = readIsoDate(payment.date);
            cash.unreadableDate = cash.unreadableDate || !day.isValid();
            cash.paidInPeriod = cash.paidInPeriod || m_report.period.contains(day);
            cash.payments.emplace_back(day, payment.cents());
        }
        // When a record is kept, its payments outside the period stay in it: add needs the earlier
        // ones to know how much of the invoice was already paid.
        if (!cash.paidInPeriod && !cash.unreadableDate)
            continue;
        // Unreadable dates go last so that they do not take a share of the invoice ahead of dated
        // payments. The stable sort below keeps payments of one day in the book's order.
        const auto earlier = [](const auto &a, const auto &b) {
            if (a.first.isValid() != b.first.isValid())
                return a.first.isValid();
            return a.first < b.first;
        };
        if (!std::is_sorted(cash.payments.begin(), cash.payments.end(), earlier))
            std::stable_sort(cash.payments.begin(), cash.payments.end(), earlier);
        m_cash.emplace(number, std::move(cash));
    }
    // On this basis only invoices with a payment here are counted.
    if (m_report.basis == ReportBasis::PaymentDate)
        m_report.counted.reserve(m_cash.size());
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
    // Whole months since the period's first month: for a period from November 2023, a day in
    // February 2024 gives 12 + 2 - 11 = 3, the fourth entry. Days outside the entries are dropped.
    const qint64 at = (day.year() - m_report.period.from.year()) * 12 + day.month() - m_report.period.from.month();
    if (at >= 0 && at < static_cast<qint64>(m_report.salesByMonth.size()))
        m_report.salesByMonth[static_cast<std::size_t>(at)].second += cents;
}

// Adds one invoice's parts to the report's sums, to its tax lines and to the counted list. Both
// bases end here, so the sums and the listed rows come from the same parts.
void TaxReportState::count(const ArchivedInvoice &invoice, const QDate &day, const Figures &figures, const Parts &parts)
{
    ReportedInvoice counted = reported(invoice, day, figures);
    counted.subtotal = parts.subtotal;
    counted.tax = parts.tax();
    counted.shipping = parts.shipping;
    counted.total = parts.subtotal + counted.tax + parts.shipping;
    // The counted list carries no reason; an invoice that needs recalculating gets a separate
    // entry from add.
    counted.reason.clear();

    m_report.salesExcludingTax += parts.subtotal;
    m_report.shipping += parts.shipping;
    m_report.tax += counted.tax;
    // Goes by whether a tax was ticked, not by a tax of 0, so an invoice with a 0% tax or an
    // unreadable % is not zero-rated.
    if (!figures.taxTicked)
        m_report.zeroRated += parts.subtotal;
    for (std::size_t i = 0; i < figures.taxes.size(); ++i) {
        const TaxFigure &tax = figures.taxes[i];
        TaxLine &line = m_lines[{tax.name, tax.percent}];
        // An empty rate marks a line that the lookup above has just created.
        if (line.rate.isEmpty()) {
            line.name = tax.name;
            line.rate = QuantityText(tax.percent);
        }
        line.tax += parts.taxes[i];
        // A tax typed twice on one invoice taxes its subtotal twice but sells it once.
        const auto sameLine
            = [&](const TaxFigure &other) { return other.name == tax.name && other.percent == tax.percent; };
        // Looks at the taxes before this one. The same 5% tax twice on 100.00 adds 10.00 to the
        // line's tax, but 100.00 once to its taxable amount and 1 to its invoices.
        if (std::none_of(figures.taxes.begin(), figures.taxes.begin() + static_cast<std::ptrdiff_t>(i), sameLine)) {
            line.taxable += parts.subtotal;
            ++line.invoices;
        }
    }
    ++m_report.invoiceCount;
    m_report.counted.push_back(std::move(counted));
}

// Void invoices leave first. On the invoice date the rest are listed as undated, skipped or
// counted whole; on the payment date the payments kept by setBook decide.
void TaxReportState::add(const ArchivedInvoice &invoice)
{
    if (m_void.count(invoice.number) > 0)
        return;
    if (m_report.basis == ReportBasis::InvoiceDate) {
        const QDate day = m_dates.read(invoice.date);
        if (!day.isValid()) {
            // No day means the period cannot be checked, so the invoice is listed and not counted,
            // whatever its figures.
            ReportedInvoice unread = reported(invoice, day, FiguresOf(invoice));
            unread.reason = QStringLiteral("The date does not read as a date");
            m_report.noReadableDate.push_back(std::move(unread));
            return;
        }
        if (!m_report.period.contains(day))
            return;
        const Figures figures = FiguresOf(invoice);
        if (figures.readable) {
            Parts whole(figures.taxes.size());
            whole.subtotal = figures.subtotal;
            whole.shipping = figures.shipping;
            for (std::size_t i = 0; i < figures.taxes.size(); ++i)
                whole.taxes[i] = figures.taxes[i].cents;
            count(invoice, day, figures, whole);
            addToMonth(day, figures.subtotal);
        }
        // Stands outside the readable branch on purpose: invoices with unreadable amounts are
        // listed without being counted, and those with a mere mismatch are both counted and
        // listed.
        if (!figures.problem.isEmpty())
            m_report.needsRecalculating.push_back(reported(invoice, day, figures));
        return;
    }

    const auto found = m_cash.find(invoice.number);
    if (found == m_cash.end())
        return;
    const CashRecord &cash = found->second;
    const QDate day = m_dates.read(invoice.date);
    const Figures figures = FiguresOf(invoice);
    // Does not return: the invoice may have other payments dated in the period, and those are
    // still counted below.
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
        // A negative total turns the range round: for -500 the paid sum is held between -500 and
        // 0. clamp needs low to be no greater than high.
        const qint64 low = std::min<qint64>(0, total), high = std::max<qint64>(0, total);
        Parts inPeriod(figures.taxes.size()), before(figures.taxes.size()), after(figures.taxes.size());
        qint64 paid = 0;
        // Splits the running sum paid so far and takes the difference from the previous split, so
        // rounding does not pile up over many payments. For an invoice of 10000 + 500 tax + 1000
        // shipping, 3333 paid before the period covers 2898, 145 and 290; the 8167 paid in it then
        // adds 7102, 355 and 710, and the invoice is accounted for to the cent.
        for (const auto &[paidOn, cents] : cash.payments) {
            paid += cents;
            PartsPaid(figures, std::clamp(paid, low, high), after);
            if (m_report.period.contains(paidOn)) {
                inPeriod.subtotal += after.subtotal - before.subtotal;
                inPeriod.shipping += after.shipping - before.shipping;
                for (std::size_t i = 0; i < inPeriod.taxes.size(); ++i)
                    inPeriod.taxes[i] += after.taxes[i] - before.taxes[i];
                addToMonth(paidOn, after.subtotal - before.subtotal);
            }
            // Runs for payments outside the period as well, or the next one would be measured from
            // the wrong start. The old split left in after is overwritten by the next PartsPaid.
            std::swap(before, after);
        }
        // Counted even if the parts come to 0, as when a payment and its refund both fall in the
        // period.
        count(invoice, day, figures, inPeriod);
    }
    if (!figures.problem.isEmpty())
        m_report.needsRecalculating.push_back(reported(invoice, day, figures));
}

// Copies the tax lines out in key order, adds up the total and sorts the counted invoices by day,
// then number. The report is moved out, so the state is spent afterwards; the two problem lists
// keep the order in which invoices were added.
TaxReport TaxReportState::finish()
{
    m_report.taxes.clear();
    for (const auto &entry : m_lines)
        m_report.taxes.push_back(entry.second);
    m_report.totalInvoiced = m_report.salesExcludingTax + m_report.shipping + m_report.tax;
    const auto byDay = [](const ReportedInvoice &a, const ReportedInvoice &b) {
        return a.day != b.day ? a.day < b.day : a.number < b.number;
    };
    std::stable_sort(m_report.counted.begin(), m_report.counted.end(), byDay);
    return std::move(m_report);
}

// Sets the book straight away, so a builder is ready for add once constructed.
TaxReportBuilder::TaxReportBuilder(const ReportPeriod &period, ReportBasis basis, const PaymentBook &book,
                                   const QLocale &locale)
    : m_state(std::make_unique<TaxReportState>(period, basis, locale))
{
    m_state->setBook(book);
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

// Reads the payments on another thread while this one reads the archive. Invoices met before the
// book is ready are set aside and added once it is.
TaxReport LoadTaxReport(const QString &archiveFile, const QString &paymentsFile, const ReportPeriod &period,
                        ReportBasis basis, const QLocale &locale)
{
    // The lambda refers to the caller's paymentsFile; that holds because a future from std::async
    // waits for its task when destroyed, even when an exception ends this function.
    std::future<PaymentBook> book = std::async(std::launch::async, [&] { return LoadPaymentBook(paymentsFile); });
    TaxReportState state(period, basis, locale);
    // Invoices read before the book is in wait for it, kept without what the report never shows.
    std::vector<ArchivedInvoice> waiting;
    bool haveBook = false;
    // Must run once, as a future gives its value a single time; haveBook guards that. get rethrows
    // here what the loading thread threw. The waiting invoices go in before the current one, which
    // keeps the archive's order.
    const auto takeBook = [&] {
        state.setBook(OnFile(paymentsFile, [&] { return book.get(); }));
        haveBook = true;
        for (const ArchivedInvoice &invoice : waiting)
            state.add(invoice);
        // Swapping with an empty vector releases the memory; clear would keep the capacity.
        std::vector<ArchivedInvoice>().swap(waiting);
    };
    // A failure of the archive leaves through the future's end, which waits for the book.
    OnFile(archiveFile, [&] {
        ReadArchivedInvoices(
            archiveFile, ArchivedTaxes | ArchivedBlocks,
            [&](const ArchivedInvoice &invoice) {
                // A wait of zero seconds just asks whether the book is ready, so reading the
                // archive is not held up.
                if (!haveBook && book.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                    takeBook();
                if (haveBook) {
                    state.add(invoice);
                } else if (state.mayMatter(invoice)) {
                    // Holds what add reads later: the number, the date, the customer's first line,
                    // and the totals and taxes for FiguresOf. A field newly used in add must be
                    // copied here too, or it would be empty for the invoices that waited.
                    ArchivedInvoice kept;
                    kept.number = invoice.number;
                    kept.date = invoice.date;
                    kept.customerInfo = FirstLineOf(invoice.customerInfo);
                    kept.totals = invoice.totals;
                    kept.taxes = invoice.taxes;
                    waiting.push_back(std::move(kept));
                }
            },
            // On the invoice date only the period's invoices and those without a readable date count.
            [&](const QString &date) { return state.mayMatter(date); });
    });
    // The archive ended first, or no invoice came after the book was ready; get then blocks until
    // the book is loaded.
    if (!haveBook)
        takeBook();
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
