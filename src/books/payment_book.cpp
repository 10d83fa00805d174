/*
 * Reads and changes the payments recorded per invoice number in one JSON file. LoadPaymentBook
 * walks the whole file into a PaymentBook for reading, while PaymentsStore keeps a TJSONConfig for
 * one round of changes, which flush brings to the file. Both turn an invoice's member into a
 * PaymentRecord with ReadRecord, so they agree on how defaults and odd values are read. Amounts
 * stay text in the records and become cents when cents() is asked.
 */
#include "books/payment_book.h"

#include "books/cents.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"
#include "storage/store_error.h"

#include <string>

namespace tally {

namespace {

using Node = JsonDocument::Node;
using Kind = JsonDocument::Kind;

// LoadPaymentBook looks this member up by a literal of its own, so the two names must change
// together.
const QString DefaultsMember = QStringLiteral("defaults");

QString FromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Leaves number as it was on failure, which the callers rely on to keep a default they set
// beforehand. The range keeps the cast within int, and a fraction is cut off: 30.9 gives 30.
bool ReadInt(const JsonDocument &doc, const Node &value, int &number)
{
    std::string text;
    if (value.kind != Kind::Number || !doc.scalarText(value, text))
        return false;
    bool ok = false;
    const double read = QString::fromStdString(text).toDouble(&ok);
    if (!ok || read < -1e9 || read > 1e9)
        return false;
    number = static_cast<int>(read);
    return true;
}

// A member that is not a string is skipped, so an amount written as the bare number 112 leaves
// amount empty.
Payment ReadPayment(const JsonDocument &doc, const Node &object)
{
    Payment payment;
    std::string text;
    doc.visitChildren(object, [&](const Node &member) {
        if (!doc.scalarText(member, text) || member.kind != Kind::String)
            return true;
        const std::string name = doc.name(member);
        if (name == "date")
            payment.date = FromUtf8(text);
        else if (name == "amount")
            payment.amount = FromUtf8(text);
        else if (name == "method")
            payment.method = FromUtf8(text);
        else if (name == "reference")
            payment.reference = FromUtf8(text);
        return true;
    });
    return payment;
}

// What the file holds for one invoice; members it does not know or cannot read keep their
// defaults, so a hand edit never hides the rest of a record.
PaymentRecord ReadRecord(const JsonDocument &doc, const Node &object, int defaultTerms)
{
    PaymentRecord record;
    record.terms = defaultTerms;
    std::string text;
    doc.visitChildren(object, [&](const Node &member) {
        const std::string name = doc.name(member);
        if (name == "terms") {
            ReadInt(doc, member, record.terms);
        } else if (name == "void") {
            // Only the literal true voids an invoice; 1 or the text "true" does not.
            record.isVoid = member.kind == Kind::True;
        } else if (name == "void_reason") {
            if (member.kind == Kind::String && doc.scalarText(member, text))
                record.voidReason = FromUtf8(text);
        } else if (name == "payments" && member.kind == Kind::Array) {
            doc.visitChildren(member, [&](const Node &element) {
                if (element.kind == Kind::Object)
                    record.payments.push_back(ReadPayment(doc, element));
                return true;
            });
        }
        return true;
    });
    return record;
}

int ReadDefaultTerms(const JsonDocument &doc, const Node &object)
{
    int terms = DefaultPaymentTerms;
    doc.visitChildren(object, [&](const Node &member) {
        if (doc.name(member) == "terms")
            ReadInt(doc, member, terms);
        return true;
    });
    return terms;
}

} // namespace

QStringList PaymentMethods()
{
    return {QStringLiteral("Cheque"), QStringLiteral("Cash"), QStringLiteral("Bank transfer"), QStringLiteral("Card"),
            QStringLiteral("Other")};
}

qint64 Payment::cents() const
{
    qint64 value = 0;
    return ReadCents(amount, value) ? value : 0;
}

qint64 PaymentRecord::paidCents() const
{
    qint64 sum = 0;
    // An unreadable amount adds 0, so "$112.00", "abc" and "$38.00" sum to 15000.
    for (const Payment &payment : payments)
        sum += payment.cents();
    return sum;
}

PaymentRecord PaymentBook::recordFor(int number) const
{
    const auto found = records.find(number);
    if (found != records.end())
        return found->second;
    PaymentRecord fresh;
    // The book's own default, which may differ from the constant the record starts with.
    fresh.terms = defaultTerms;
    return fresh;
}

QString PaymentsFile(const QString &configFolder)
{
    return configFolder + QStringLiteral("Payments.json");
}

PaymentBook LoadPaymentBook(const QString &file)
{
    return OnFile(file, [&] {
        TJSONConfig store;
        store.setFilename(file);
        JsonDocument &doc = store.document();
        PaymentBook book;
        // The defaults are read before any record, wherever they stand in the file, since
        // ReadRecord gives them to records without readable terms.
        const int defaults = doc.member(JsonDocument::Root, "defaults");
        if (defaults >= 0 && doc.kind(defaults) == Kind::Object)
            book.defaultTerms = ReadDefaultTerms(doc, doc.nodeAt(defaults));
        for (int member = doc.firstChild(JsonDocument::Root); member >= 0; member = doc.next(member)) {
            int number = 0;
            // A number that occurs twice keeps the record read last.
            if (IsInvoiceMember(doc, doc.nodeAt(member), number))
                book.records[number] = ReadRecord(doc, doc.nodeAt(member), book.defaultTerms);
        }
        return book;
    });
}

PaymentsStore::PaymentsStore(const QString &file) : m_file(file), m_store(std::make_unique<TJSONConfig>())
{
    m_store->setFormatted(true);
    OnFile(m_file, [&] { m_store->setFilename(m_file); });
}

// Defined here, where TJSONConfig is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
PaymentsStore::~PaymentsStore() = default;

int PaymentsStore::defaultTerms() const
{
    return m_store->ReadInteger(DefaultsMember + QStringLiteral("/terms"), DefaultPaymentTerms);
}

void PaymentsStore::ensureDefaults()
{
    // The defaults come first in a new file, before any invoice's record.
    if (!m_store->HasObject(DefaultsMember))
        m_store->WriteInteger(DefaultsMember + QStringLiteral("/terms"), DefaultPaymentTerms);
}

void PaymentsStore::setDefaultTerms(int days)
{
    ensureDefaults();
    m_store->WriteInteger(DefaultsMember + QStringLiteral("/terms"), days);
}

bool PaymentsStore::hasRecord(int number) const
{
    return m_store->HasObject(QString::number(number));
}

PaymentRecord PaymentsStore::record(int number) const
{
    JsonDocument &doc = m_store->document();
    const int member = doc.member(JsonDocument::Root, std::to_string(number));
    if (member < 0 || doc.kind(member) != Kind::Object) {
        PaymentRecord fresh;
        fresh.terms = defaultTerms();
        return fresh;
    }
    return ReadRecord(doc, doc.nodeAt(member), defaultTerms());
}

// Writes all fields of the record, terms included. An invoice recorded with 30 days taken from the
// defaults thus keeps 30 when setDefaultTerms later makes the default 14.
void PaymentsStore::put(int number, const PaymentRecord &record)
{
    // Has to come before the first write below, or a new file would start with this record.
    ensureDefaults();
    const QString name = QString::number(number) + QLatin1Char('/');
    m_store->WriteInteger(name + QStringLiteral("terms"), record.terms);
    m_store->WriteBoolean(name + QStringLiteral("void"), record.isVoid);
    m_store->WriteText(name + QStringLiteral("void_reason"), record.voidReason);
    std::vector<TJSONConfig::TextMembers> payments;
    payments.reserve(record.payments.size());
    // The member names are those ReadPayment looks for; a name changed in one place only would be
    // lost on the next load.
    for (const Payment &payment : record.payments)
        payments.push_back({{QStringLiteral("date"), payment.date},
                            {QStringLiteral("amount"), payment.amount},
                            {QStringLiteral("method"), payment.method},
                            {QStringLiteral("reference"), payment.reference}});
    m_store->WriteObjectList(name + QStringLiteral("payments"), payments);
}

bool PaymentsStore::remove(int number)
{
    return m_store->RemoveMember(QString::number(number));
}

void PaymentsStore::flush()
{
    OnFile(m_file, [&] { m_store->Flush(); });
}

// A payment with an unreadable amount is counted though it adds nothing to the sum; an empty
// record gives "0 payments, $0.00".
QString DescribePayments(const PaymentRecord &record)
{
    const std::size_t count = record.payments.size();
    return QStringLiteral("%1 %2, %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("payment") : QStringLiteral("payments"))
        .arg(CentsText(record.paidCents()));
}

} // namespace tally
