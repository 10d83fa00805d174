#include "storage/archive_list.h"

#include "invoice/invoice_design.h"
#include "storage/json_config.h"
#include "storage/json_document.h"
#include "storage/shared_texts.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

// Less than any invoice takes in the archive: its number, its braces and a member.
constexpr qint64 MinimalInvoiceBytes = 16;

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

// Decimal, no leading zeros, in range, as the archive keys its invoices.
bool NumberName(std::string_view name, int &number)
{
    if (name.empty() || name.size() > 9 || name.front() == '0')
        return false;
    number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= LowestInvoiceNumber && number <= HighestInvoiceNumber;
}

// The line at index of a text split at CR LF, LF or CR, where a final line break adds no line.
QString LineAt(const QString &text, int index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        if (atEnd && start == i)
            break;
        if (index-- == 0)
            return text.mid(start, i - start);
        if (!atEnd && text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    return QString();
}

// Builds the list while the archive loads: an entry as each invoice starts, filled in by
// its members as they are read. So the list costs one pass over the file, not a load and
// then a second reading of every invoice.
class ListReader : public json::LoadWatcher
{
public:
    ListReader(const JsonDocument &doc, std::vector<ArchiveEntry> &entries, GrowingList *growing = nullptr)
        : entries(entries), m_doc(doc), m_growing(growing)
    {
    }

    void memberStarts(const Node &member) override
    {
        finish();
        // Shown in batches, so that the two threads seldom meet.
        if (m_growing && entries.size() >= m_published + PublishEvery) {
            m_published = entries.size();
            m_growing->publish(m_published);
        }
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number))
            return;
        // A list that another thread reads must not move. More invoices than an archive can hold
        // means names given twice, which fails the whole load once the top level closes.
        if (m_growing && entries.size() == entries.capacity())
            return;
        entries.emplace_back();
        entries.back().number = number;
        m_reading = true;
        m_customerSeen = false;
    }
    void innerMember(const Node &member) override
    {
        if (!m_reading)
            return;
        ArchiveEntry &entry = entries.back();
        std::string decoded;
        const std::string_view name = NameOf(m_doc, member, decoded);
        if (name == "date") {
            if (m_doc.scalarText(member, m_text))
                entry.date = m_dates.text(m_text);
        } else if (name == "customer_info") {
            m_customerSeen = true;
            if (FirstLineOfBlock(m_doc, member, m_text))
                entry.customer = m_customers.text(m_text);
            else
                entry.customer = DefaultCustomerLine();
        } else if (name == "totals" && !json::isContainer(member.kind)) {
            // A list written by hand as one text, one line an entry.
            entry.total = m_doc.scalarText(member, m_text) ? LineAt(FromUtf8(m_text), TotalRow) : QString();
        }
    }
    // The totals written as a list: their entries come here as they are read.
    bool wantsInnerValues(const Node &member) override
    {
        std::string decoded;
        if (!m_reading || NameOf(m_doc, member, decoded) != "totals")
            return false;
        m_totalsKind = member.kind;
        m_totalsToSkip = TotalRow;
        return true;
    }
    void innerValue(const Node &value, const Node *within) override
    {
        // As the store reads a list: entries that are no text are passed over, not counted.
        if (within || m_totalsToSkip < 0 || !m_doc.scalarText(value, m_text) || m_totalsToSkip-- > 0)
            return;
        QString total = FromUtf8(m_text);
        if (m_totalsKind == Kind::Object)
            total = FromUtf8(m_doc.name(value)) + QLatin1Char('=') + total;
        entries.back().total = std::move(total);
    }
    // Completes the invoice read last.
    void finish()
    {
        if (m_reading && !m_customerSeen)
            entries.back().customer = DefaultCustomerLine();
        m_reading = false;
    }

    std::vector<ArchiveEntry> &entries;

private:
    static constexpr std::size_t PublishEvery = 1024;

    const JsonDocument &m_doc; // being loaded, the members' text
    GrowingList *m_growing;
    std::size_t m_published = 0;

    bool m_reading = false;
    bool m_customerSeen = false;
    Kind m_totalsKind = Kind::Null;
    int m_totalsToSkip = -1; // entries of the totals before the one shown; -1 once it is read
    std::string m_text;
    SharedTexts m_dates;
    SharedTexts m_customers; // first lines
};

} // namespace

bool IsInvoiceMember(const JsonDocument &doc, const json::Node &member, int &number)
{
    if (member.kind != Kind::Object)
        return false;
    std::string_view plain;
    if (doc.plainName(member, plain))
        return NumberName(plain, number);
    return NumberName(doc.name(member), number);
}

QString FirstLineOf(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.left(end);
}

const QString &DefaultCustomerLine()
{
    static const QString line = FirstLineOf(DefaultCustomerInfo);
    return line;
}

bool FirstLineOfBlock(const JsonDocument &doc, const json::Node &value, std::string &line)
{
    // Where the line ends at an escaped line break, as the writer leaves every one, what comes
    // before it is the line as it stands in the file.
    if (value.kind == Kind::String && !(value.valueFlags & json::SingleQuoted)) {
        const std::string_view token = doc.valueToken(value);
        const std::size_t escape = token.find('\\');
        if (escape == std::string_view::npos || token[escape + 1] == 'r' || token[escape + 1] == 'n') {
            const std::size_t end = escape == std::string_view::npos ? token.size() - 1 : escape;
            line.assign(token.data() + 1, end - 1);
            return true;
        }
    }
    if (!doc.scalarText(value, line))
        return false;
    const std::size_t lineEnd = line.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        line.erase(lineEnd);
    return true;
}

QStringList ArchivedNames(const TJSONConfig &store)
{
    QStringList names;
    store.ObjectMemberNames(QStringLiteral("/"), names);
    return names;
}

std::vector<int> ArchivedNumbers(const QString &archiveFile)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    JsonDocument &doc = store.document();
    std::vector<int> numbers;
    int number = 0;
    for (int m = doc.firstChild(JsonDocument::Root); m >= 0; m = doc.next(m)) {
        if (IsInvoiceMember(doc, doc.nodeAt(m), number))
            numbers.push_back(number);
    }
    return numbers;
}

int NextFreeNumber(const std::vector<int> &used)
{
    const auto highest = std::max_element(used.begin(), used.end());
    if (highest == used.end())
        return LowestInvoiceNumber;
    if (*highest < HighestInvoiceNumber)
        return *highest + 1;
    std::vector<bool> taken(HighestInvoiceNumber + 1, false);
    for (int n : used)
        taken[static_cast<std::size_t>(n)] = true;
    for (int n = LowestInvoiceNumber; n <= HighestInvoiceNumber; ++n) {
        if (!taken[static_cast<std::size_t>(n)])
            return n;
    }
    return 0;
}

std::vector<ArchiveEntry> ListArchive(const QString &archiveFile)
{
    std::vector<ArchiveEntry> entries;
    // Room for every invoice the file can hold at once: a list grown step by step copies its
    // entries into fresh memory at each step. Memory reserved and never used costs nothing.
    entries.reserve(static_cast<std::size_t>(
        std::min<qint64>(HighestInvoiceNumber, QFileInfo(archiveFile).size() / MinimalInvoiceBytes)));
    JsonDocument doc;
    ListReader reader(doc, entries);
    LoadJsonFile(archiveFile, doc, &reader);
    reader.finish();
    return entries;
}

GrowingList::GrowingList()
{
    m_entries.reserve(static_cast<std::size_t>(HighestInvoiceNumber));
}

std::size_t GrowingList::waitBeyond(std::size_t seen)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_grew.wait(lock, [&] { return m_ready > seen || m_ended; });
    return m_ended && m_ready <= seen ? seen : m_ready;
}

void GrowingList::publish(std::size_t ready)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ready = ready;
    }
    m_grew.notify_all();
}

void GrowingList::end(bool whole)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ready = whole ? m_entries.size() : m_ready;
        m_ended = true;
    }
    m_grew.notify_all();
}

void ListArchive(const QString &archiveFile, GrowingList &list)
{
    try {
        JsonDocument doc;
        ListReader reader(doc, list.entries(), &list);
        LoadJsonFile(archiveFile, doc, &reader);
        reader.finish();
    } catch (...) {
        list.end(false);
        throw;
    }
    list.end(true);
}

} // namespace tally
