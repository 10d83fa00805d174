#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tally {

class TJSONConfig;

// Days from an invoice's date to its due date when nothing else was agreed.
constexpr int DefaultPaymentTerms = 30;

// The methods the payment dialog offers; any other text may be typed.
QStringList PaymentMethods();

struct Payment
{
    QString date; // yyyy-MM-dd
    QString amount; // a money text, "$112.00", kept as stored
    QString method;
    QString reference;

    // The amount in cents; 0 for a text that is no amount (it was edited by hand).
    qint64 cents() const;
};

// What is recorded for one invoice beside the archive.
struct PaymentRecord
{
    int terms = DefaultPaymentTerms; // days; 0 is due on receipt
    bool isVoid = false;
    QString voidReason;
    std::vector<Payment> payments;

    qint64 paidCents() const;
};

// Payments.json as a whole, read for a list or a report.
struct PaymentBook
{
    int defaultTerms = DefaultPaymentTerms;
    std::map<int, PaymentRecord> records;

    // The invoice's record, or a record with the default terms when nothing is recorded.
    PaymentRecord recordFor(int number) const;
    bool hasRecord(int number) const { return records.count(number) > 0; }
};

// The file beside the archive: configFolder ends with "/".
QString PaymentsFile(const QString &configFolder);

// Reads the whole file; a missing file is an empty book. A damaged file raises the store's
// error, naming the file.
PaymentBook LoadPaymentBook(const QString &file);

// What a report of sales reads of one invoice's record: whether it is void, and when and how much
// was paid.
struct PaidRecord
{
    int number = 0;
    bool isVoid = false;
    // In the file's order: the day the date reads as (ReadIsoDate; invalid when it does not read)
    // and the amount in cents (Payment::cents).
    std::vector<std::pair<QDate, qint64>> payments;
};

// The records of the file as LoadPaymentBook reads them, passed to take one at a time in the
// file's order, with nothing decoded beyond the void marks and the payments' dates and amounts:
// one pass over the file, no tree of it kept. A missing file holds none; a damaged one raises
// the store's error, naming the file.
void ReadPaidRecords(const QString &file, const std::function<void(const PaidRecord &)> &take);

// One read-modify-write of Payments.json: open it, change records, flush. It writes only the
// members it changes; every other record is copied as it stands. The caller holds the archive
// lock, as for any change of the files in the configuration folder.
class PaymentsStore
{
public:
    explicit PaymentsStore(const QString &file);
    ~PaymentsStore();
    PaymentsStore(const PaymentsStore &) = delete;
    PaymentsStore &operator=(const PaymentsStore &) = delete;

    int defaultTerms() const;
    void setDefaultTerms(int days);
    bool hasRecord(int number) const;
    PaymentRecord record(int number) const;
    void put(int number, const PaymentRecord &record);
    // False when the invoice had no record.
    bool remove(int number);
    // Writes the file when anything changed; a failure raises the store's error naming it.
    void flush();

private:
    void ensureDefaults();

    QString m_file;
    std::unique_ptr<TJSONConfig> m_store;
};

// "2 payments, $150.00" for the questions that name an invoice's payments.
QString DescribePayments(const PaymentRecord &record);

} // namespace tally
