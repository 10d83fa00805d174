#include "books/payment_book.h"

#include "books/cents.h"
#include "books/report_period.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"
#include "storage/shared_texts.h"
#include "storage/store_error.h"

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tally {

namespace {

using Node = JsonDocument::Node;
using Kind = JsonDocument::Kind;

// LoadPaymentBook looks this member up by a literal of its own, so the two names must change
// together.
const QString DefaultsMember = QStringLiteral("defaults");

bool ReadInt(const JsonDocument &doc, const Node &value, int &number)
{
    std::string text;
    if (value.kind != Kind::Number || !doc.scalarText(value, text))
        return false;
    // Whole days as the store writes them, up to nine digits, without a detour through a
    // QString and a double.
    const std::size_t firstDigit = !text.empty() && text.front() == '-' ? 1 : 0;
    const std::size_t digits = text.size() - firstDigit;
    if (digits >= 1 && digits <= 9 && text.find_first_not_of("0123456789", firstDigit) == std::string::npos) {
        int whole = 0;
        for (std::size_t i = firstDigit; i < text.size(); ++i)
            whole = whole * 10 + (text[i] - '0');
        number = firstDigit ? -whole : whole;
        return true;
    }
    bool ok = false;
    const double read = QString::fromStdString(text).toDouble(&ok);
    if (!ok || read < -1e9 || read > 1e9)
        return false;
    number = static_cast<int>(read);
    return true;
}

// One member of a payment, a text: its date, amount, method or reference. text makes the
// member's QString from its UTF-8.
template<class MakeText>
void ReadPaymentMember(std::string_view name, const std::string &utf8, Payment &payment, MakeText text)
{
    if (name == "date")
        payment.date = text(utf8);
    else if (name == "amount")
        payment.amount = text(utf8);
    else if (name == "method")
        payment.method = text(utf8);
    else if (name == "reference")
        payment.reference = FromUtf8(utf8);
}

// One member of an invoice's record other than its payments: its terms (with termsRead set when
// they read), its void mark (void only when true) and its reason. A member it does not know, or
// cannot read, leaves the record as it was, so a hand edit never hides the rest of a record.
void ReadRecordMember(const JsonDocument &doc, const Node &member, std::string_view name, PaymentRecord &record,
                      bool &termsRead, std::string &text)
{
    if (name == "terms") {
        termsRead = ReadInt(doc, member, record.terms) || termsRead;
    } else if (name == "void") {
        record.isVoid = member.kind == Kind::True;
    } else if (name == "void_reason") {
        if (member.kind == Kind::String && doc.scalarText(member, text))
            record.voidReason = FromUtf8(text);
    }
}

Payment ReadPayment(const JsonDocument &doc, const Node &object)
{
    Payment payment;
    std::string text, decoded;
    doc.visitChildren(object, [&](const Node &member) {
        if (member.kind == Kind::String && doc.scalarText(member, text))
            ReadPaymentMember(NameOf(doc, member, decoded), text, payment,
                              [](const std::string &utf8) { return FromUtf8(utf8); });
        return true;
    });
    return payment;
}

// What the file holds for one invoice.
PaymentRecord ReadRecord(const JsonDocument &doc, const Node &object, int defaultTerms)
{
    PaymentRecord record;
    record.terms = defaultTerms;
    std::string text, decoded;
    bool termsRead = false;
    doc.visitChildren(object, [&](const Node &member) {
        const std::string_view name = NameOf(doc, member, decoded);
        if (name == "payments" && member.kind == Kind::Array) {
            doc.visitChildren(member, [&](const Node &element) {
                if (element.kind == Kind::Object)
                    record.payments.push_back(ReadPayment(doc, element));
                return true;
            });
        } else {
            ReadRecordMember(doc, member, name, record, termsRead, text);
        }
        return true;
    });
    return record;
}

// Builds the book while Payments.json loads, in the load's one pass: a record as each
// invoice's member starts, filled in by its members, and each payment by its members as the
// payments list is read. Reading each record's text again afterwards, as the store reads one,
// would parse the whole file a second time. It reads each member as ReadRecord does.
class BookReader : public json::LoadWatcher
{
public:
    explicit BookReader(const JsonDocument &doc) : m_doc(doc) { }

    void memberStarts(const Node &member) override
    {
        finishRecord();
        int number = 0;
        if (IsInvoiceMember(m_doc, member, number)) {
            m_record = &book.records.emplace_hint(book.records.end(), number, PaymentRecord())->second;
            m_reading = Reading::Record;
            m_termsRead = false;
        } else if (member.kind == Kind::Object && NameOf(m_doc, member, m_name) == "defaults") {
            m_reading = Reading::Defaults;
        }
    }
    void innerMember(const Node &member) override
    {
        if (m_reading == Reading::Nothing)
            return;
        const std::string_view name = NameOf(m_doc, member, m_name);
        if (m_reading == Reading::Defaults) {
            if (name == "terms")
                ReadInt(m_doc, member, book.defaultTerms);
        } else {
            ReadRecordMember(m_doc, member, name, *m_record, m_termsRead, m_text);
        }
    }
    bool wantsInnerValues(const Node &member) override
    {
        return m_reading == Reading::Record && member.kind == Kind::Array
            && NameOf(m_doc, member, m_name) == "payments";
    }
    // The members of each payment come before the payment itself.
    void innerValue(const Node &value, const Node *within) override
    {
        if (!within) {
            if (value.kind == Kind::Object)
                m_payments.push_back(std::move(m_payment));
            m_payment = Payment();
            return;
        }
        if (within->kind != Kind::Object || value.kind != Kind::String || !m_doc.scalarText(value, m_text))
            return;
        // Dates, amounts and methods repeat: their texts are shared.
        ReadPaymentMember(NameOf(m_doc, value, m_name), m_text, m_payment,
                          [this](const std::string &utf8) { return m_texts.text(utf8); });
    }
    // The default terms may stand after the records that take them.
    void finish()
    {
        finishRecord();
        for (PaymentRecord *record : m_withoutTerms)
            record->terms = book.defaultTerms;
        m_withoutTerms.clear();
    }

    PaymentBook book;

private:
    enum class Reading { Nothing, Record, Defaults };

    void finishRecord()
    {
        if (m_reading == Reading::Record) {
            // Gathered first, so that each record's list is allocated once, at its size.
            m_record->payments.assign(std::make_move_iterator(m_payments.begin()),
                                      std::make_move_iterator(m_payments.end()));
            m_payments.clear();
            if (!m_termsRead)
                m_withoutTerms.push_back(m_record);
        }
        m_reading = Reading::Nothing;
    }

    const JsonDocument &m_doc; // being loaded, the members' text
    Reading m_reading = Reading::Nothing;
    PaymentRecord *m_record = nullptr; // in book.records, which keeps it in place
    bool m_termsRead = false;
    Payment m_payment; // the payment being read
    std::vector<Payment> m_payments; // the record's payments read so far
    SharedTexts m_texts;
    std::vector<PaymentRecord *> m_withoutTerms;
    std::string m_name;
    std::string m_text;
};

// Reads the records while the file loads, each member as ReadRecord and each payment as
// ReadPayment take it, but only the void mark and the payments' dates and amounts.
class PaidReader : public json::LoadWatcher
{
public:
    PaidReader(const JsonDocument &doc, const std::function<void(const PaidRecord &)> &take) : m_doc(doc), m_take(take)
    {
    }

    void memberStarts(const Node &member) override
    {
        finish();
        m_reading = IsInvoiceMember(m_doc, member, m_record.number);
        m_record.isVoid = false;
        m_record.payments.clear();
        m_date.clear();
        m_amount.clear();
    }

    void innerMember(const Node &member) override
    {
        std::string decoded;
        if (m_reading && NameOf(m_doc, member, decoded) == "void")
            m_record.isVoid = member.kind == Kind::True;
    }

    // Decided from the member alone: the payments of a member that is no invoice are passed over
    // as they come.
    bool wantsInnerValues(const Node &member) override
    {
        std::string decoded;
        return member.kind == Kind::Array && NameOf(m_doc, member, decoded) == "payments";
    }

    void innerValue(const Node &value, const Node *within) override
    {
        if (!m_reading)
            return;
        if (!within) {
            // An entry of the list, once read: only an object is a payment.
            if (value.kind == Kind::Object)
                m_record.payments.emplace_back(day(m_date), cents(m_amount));
            m_date.clear();
            m_amount.clear();
            return;
        }
        if (within->kind != Kind::Object || value.kind != Kind::String || !m_doc.scalarText(value, m_text))
            return;
        std::string decoded;
        const std::string_view name = NameOf(m_doc, value, decoded);
        if (name == "date")
            m_date = m_text;
        else if (name == "amount")
            m_amount = m_text;
    }

    // Hands on the record read last.
    void finish()
    {
        if (m_reading)
            m_take(m_record);
        m_reading = false;
    }

private:
    // A book holds few distinct days for many payments.
    QDate day(const std::string &date)
    {
        const auto found = m_days.find(date);
        if (found != m_days.end())
            return found->second;
        const QDate read = ReadIsoDate(FromUtf8(date));
        if (m_days.size() < MaxDays)
            m_days.emplace(date, read);
        return read;
    }

    static qint64 cents(const std::string &amount)
    {
        qint64 value = 0;
        return ReadCents(FromUtf8(amount), value) ? value : 0;
    }

    static constexpr std::size_t MaxDays = 10000;
    const JsonDocument &m_doc;
    const std::function<void(const PaidRecord &)> &m_take;
    bool m_reading = false;
    PaidRecord m_record;
    std::string m_date, m_amount; // of the payment being read
    std::string m_text;
    std::unordered_map<std::string, QDate> m_days;
};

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
        JsonDocument doc;
        BookReader reader(doc);
        LoadJsonFile(file, doc, &reader);
        reader.finish();
        return std::move(reader.book);
    });
}

void ReadPaidRecords(const QString &file, const std::function<void(const PaidRecord &)> &take)
{
    OnFile(file, [&] {
        JsonDocument doc;
        PaidReader reader(doc, take);
        LoadJsonFile(file, doc, &reader);
        reader.finish();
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
    // Read as the book reads it, so that the terms the dialog offers are the ones Receivables
    // and the reports age by.
    int terms = DefaultPaymentTerms;
    JsonDocument &doc = m_store->document();
    const int defaults = doc.member(JsonDocument::Root, DefaultsMember.toStdString());
    if (defaults >= 0 && doc.kind(defaults) == Kind::Object) {
        const int member = doc.member(defaults, "terms");
        if (member >= 0)
            ReadInt(doc, doc.nodeAt(member), terms);
    }
    return terms;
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
