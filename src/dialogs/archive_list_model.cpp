/*
 * Shows archived invoices as a table that can be sorted, searched and narrowed by payment status.
 * All rows stay in m_rows, and m_visible holds the positions of those that pass both filters, so a
 * view's row number must go through m_visible to reach an invoice. Whatever reorders, removes or
 * re-judges rows therefore ends in applyFilter(). The payment columns stay blank, and the status
 * filter has no effect, until setPayments() has run.
 */
#include "dialogs/archive_list_model.h"

#include "books/cents.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tally {

namespace {

// Reads the number behind an optional leading dollar sign, in the C locale: "$12.50" gives 12.5.
// Text that is no number, or that has a group comma, gives NaN, which sort() handles apart.
double AmountOf(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(u'$'))
        digits = digits.mid(1);
    bool ok = false;
    const double value = digits.trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// "January 30, 2020", as the calendar writes dates, becomes 20200130; anything else -1.
class CalendarDays
{
public:
    CalendarDays()
    {
        const QLocale locale;
        // January is at index 0, so a name's index plus one is its month.
        for (int month = 1; month <= 12; ++month)
            m_months << locale.monthName(month, QLocale::LongFormat);
    }

    int dayOf(const QString &text) const
    {
        // In "January 30, 2020" the space is at 7 and the comma at 10, so the day is the two
        // characters from 8 and the year is what follows the comma.
        const qsizetype space = text.indexOf(u' ');
        const qsizetype comma = text.indexOf(u',', space + 1);
        if (space < 0 || comma < 0)
            return -1;
        // An unknown name has index -1, which becomes month 0 and is refused below.
        const int month = static_cast<int>(m_months.indexOf(text.left(space))) + 1;
        bool dayOk = false;
        bool yearOk = false;
        const int day = QStringView(text).mid(space + 1, comma - space - 1).toInt(&dayOk);
        const int year = QStringView(text).mid(comma + 1).trimmed().toInt(&yearOk);
        if (month < 1 || !dayOk || !yearOk || day < 1 || day > 31 || year < 0 || year > 9999)
            return -1;
        // Year, month and day in this order make the numbers sort as the dates do. The day is
        // checked against 31 and not against the length of its month, so this is a sort key and
        // not a checked date.
        return year * 10000 + month * 100 + day;
    }

private:
    QStringList m_months;
};

template<typename T> int Compare(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ArchiveListModel::ArchiveListModel(std::vector<ArchiveEntry> entries, QObject *parent) : QAbstractTableModel(parent)
{
    const CalendarDays calendar;
    m_rows.reserve(entries.size());
    const QChar gap(u'\n'); // cannot be typed into the filter box, so no match spans two columns
    for (ArchiveEntry &entry : entries) {
        // The searchable text, the total and the day are taken here, before the entry is moved
        // into its row.
        QString folded = QString::number(entry.number) + gap + entry.date + gap + entry.customer + gap + entry.total;
        const double total = AmountOf(entry.total);
        const int day = calendar.dayOf(entry.date);
        m_rows.push_back({std::move(entry), folded.toCaseFolded(), total, day, InvoiceStanding()});
    }
    applyFilter();
}

int ArchiveListModel::rowCount(const QModelIndex &parent) const
{
    // The rows of a table have no children, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int ArchiveListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArchiveListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const ArchiveEntry &entry = visibleRow(index.row()).entry;
    if (role == Qt::TextAlignmentRole) {
        const int column = index.column();
        const bool figure = column == NumberCol || column == TotalCol || column == PaidCol || column == BalanceCol;
        return figure ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A cell with text is read by its text; an empty one (a customer never typed) would be read
    // as nothing at all.
    if (role == Qt::AccessibleTextRole) {
        // An invalid value leaves the reader to fall back on the displayed text. An empty customer
        // in the third row is read as "Customer, row 3, empty".
        if (!data(index, Qt::DisplayRole).toString().isEmpty())
            return QVariant();
        return QStringLiteral("%1, row %2, empty")
            .arg(headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString())
            .arg(index.row() + 1);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NumberCol:
        return QString::number(entry.number);
    case DateCol:
        return entry.date;
    case CustomerCol:
        return entry.customer;
    case TotalCol:
        return entry.total;
    default:
        break;
    }
    // Until payments are known the standings are only defaults, and showing them would pass them
    // off as real figures.
    if (!m_hasPayments)
        return QString();
    const InvoiceStanding &standing = visibleRow(index.row()).standing;
    switch (index.column()) {
    case DueCol:
        return standing.due.isValid() ? standing.due.toString(Qt::ISODate) : QString();
    case PaidCol:
        return CentsText(standing.paid);
    case BalanceCol:
        // Without a readable total there is no balance to state, so the cell stays blank.
        return standing.hasTotal ? CentsText(standing.balance) : QString();
    case StatusCol:
        return StatusText(standing.status);
    default:
        return QVariant();
    }
}

QVariant ArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NumberCol:
        return QStringLiteral("Number");
    case DateCol:
        return QStringLiteral("Date");
    case CustomerCol:
        return QStringLiteral("Customer");
    case TotalCol:
        return QStringLiteral("Total");
    case DueCol:
        return QStringLiteral("Due");
    case PaidCol:
        return QStringLiteral("Paid");
    case BalanceCol:
        return QStringLiteral("Balance");
    case StatusCol:
        return QStringLiteral("Status");
    default:
        return QVariant();
    }
}

// Picks a three-way comparison for the column, then sorts all rows, hidden ones included, so that
// a later change of filter keeps the order.
void ArchiveListModel::sort(int column, Qt::SortOrder order)
{
    // Rows that compare equal keep the order of their numbers.
    std::function<int(const Row &, const Row &)> compare;
    switch (column) {
    case DateCol:
        compare = [](const Row &a, const Row &b) {
            // Dates that do not read have day -1, so they come first in ascending order, sorted
            // among themselves by their text.
            const int byDay = Compare(a.day, b.day);
            return byDay != 0 ? byDay : a.entry.date.compare(b.entry.date);
        };
        break;
    case CustomerCol:
        compare = [](const Row &a, const Row &b) {
            return a.entry.customer.compare(b.entry.customer, Qt::CaseInsensitive);
        };
        break;
    case TotalCol:
        compare = [](const Row &a, const Row &b) {
            // NaN is neither less nor greater than any number, so it would seem equal to all of
            // them and break the consistent order std::sort requires. Unreadable totals are placed
            // after the numbers instead, and by their text among themselves.
            if (std::isnan(a.total) || std::isnan(b.total))
                return std::isnan(a.total) == std::isnan(b.total) ? a.entry.total.compare(b.entry.total)
                                                                  : (std::isnan(a.total) ? 1 : -1);
            return Compare(a.total, b.total);
        };
        break;
    case DueCol:
        compare = [](const Row &a, const Row &b) { return Compare(a.standing.due, b.standing.due); };
        break;
    case PaidCol:
        compare = [](const Row &a, const Row &b) { return Compare(a.standing.paid, b.standing.paid); };
        break;
    case BalanceCol:
        compare = [](const Row &a, const Row &b) { return Compare(a.standing.balance, b.standing.balance); };
        break;
    case StatusCol:
        compare = [](const Row &a, const Row &b) {
            // Statuses follow the order in which the enum numbers them, not their displayed words.
            return Compare(static_cast<int>(a.standing.status), static_cast<int>(b.standing.status));
        };
        break;
    default:
        // The number column ends here as well: all rows compare equal and the tie-break on the
        // number decides.
        compare = [](const Row &, const Row &) { return 0; };
        break;
    }
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    beginResetModel();
    std::sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        // The sign applies to the tie-break too: of two equal rows numbered 5 and 7, 5 comes first
        // ascending and 7 first descending.
        const int c = compare(a, b);
        return sign * (c != 0 ? c : Compare(a.entry.number, b.entry.number)) < 0;
    });
    // Sorting has moved the rows, so the positions in m_visible are stale until this rebuilds
    // them, and that must happen before the reset ends.
    applyFilter();
    endResetModel();
}

void ArchiveListModel::setFilter(const QString &text)
{
    beginResetModel();
    // Folded like the text of the rows, which makes the search ignore case.
    m_filter = text.toCaseFolded();
    applyFilter();
    endResetModel();
}

void ArchiveListModel::setPayments(const PaymentBook &book, const QDate &asOf)
{
    beginResetModel();
    // Each row is judged anew, hidden ones too, since a new standing can bring a row into the
    // status filter or take it out.
    for (Row &row : m_rows)
        row.standing = StandingOf(row.entry, book, asOf);
    // Set before applyFilter(), because passesStatus() lets every row through while it is false.
    m_hasPayments = true;
    applyFilter();
    endResetModel();
}

void ArchiveListModel::setStatusFilter(StatusFilter filter)
{
    beginResetModel();
    m_statusFilter = filter;
    applyFilter();
    endResetModel();
}

bool ArchiveListModel::passesStatus(const Row &row) const
{
    if (!m_hasPayments)
        return true;
    const PaymentStatus status = row.standing.status;
    switch (m_statusFilter) {
    case AllStatuses:
        return true;
    case UnpaidStatuses:
        // Part-paid and overdue invoices still have money owing, so they count as unpaid here.
        return status == PaymentStatus::Unpaid || status == PaymentStatus::PartPaid || status == PaymentStatus::Overdue;
    case OverdueStatus:
        return status == PaymentStatus::Overdue;
    case PaidStatus:
        return status == PaymentStatus::Paid;
    case VoidStatus:
        return status == PaymentStatus::Void;
    }
    return true;
}

// Rebuilds m_visible in the order of m_rows. Callers wrap it in a model reset or a row removal, so
// that views learn of the change.
void ArchiveListModel::applyFilter()
{
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if ((m_filter.isEmpty() || m_rows[i].folded.contains(m_filter)) && passesStatus(m_rows[i]))
            m_visible.push_back(i);
    }
}

int ArchiveListModel::numberAt(int row) const
{
    // 0 stands for a row outside the table.
    return row >= 0 && row < rowCount() ? visibleRow(row).entry.number : 0;
}

// Searches the visible rows only, so an invoice hidden by a filter gives -1 just like an unknown
// number.
int ArchiveListModel::rowOf(int number) const
{
    for (std::size_t row = 0; row < m_visible.size(); ++row) {
        if (m_rows[m_visible[row]].entry.number == number)
            return static_cast<int>(row);
    }
    return -1;
}

void ArchiveListModel::removeNumber(int number)
{
    const int row = rowOf(number);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The row is translated to its place in m_rows first. With m_visible holding 0, 2, 5, removing
    // row 1 erases m_rows[2], and the rebuilt list is 0, 4 because later rows have moved up by
    // one.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_visible[static_cast<std::size_t>(row)]));
    // The other rows keep their standing and order, so exactly one row disappears, as
    // beginRemoveRows() announced.
    applyFilter();
    endRemoveRows();
}

} // namespace tally
