#pragma once

#include "books/cents.h"
#include "books/payment_book.h"

#include <QString>
#include <algorithm>
#include <functional>

namespace bench {

using namespace tally;

constexpr int PaidInvoices = 40000;
constexpr int PaymentCount = 50000;

// Writes a Payments.json of 50,000 payments over the first 40,000 invoices: one each, a second
// for every fourth, every 97th invoice void, terms of 15 days on every third. paidOn gives the
// day (yyyy-MM-dd) of an invoice's i-th payment. False when fewer payments were written than
// the archive has room for.
inline bool BuildPayments(const QString &file, int invoices, const std::function<QString(int number, int i)> &paidOn)
{
    PaymentsStore store(file);
    const int paid = std::min(PaidInvoices, invoices);
    int payments = 0;
    for (int number = 1; number <= paid; ++number) {
        PaymentRecord record;
        record.terms = number % 3 == 0 ? 15 : 30;
        record.isVoid = number % 97 == 0;
        if (record.isVoid)
            record.voidReason = QStringLiteral("Sent twice");
        const int count = number % 4 == 0 ? 2 : 1;
        for (int i = 0; i < count && payments < PaymentCount; ++i, ++payments)
            record.payments.push_back(Payment {paidOn(number, i), CentsText(1000 + number % 5000),
                                               QStringLiteral("Bank transfer"),
                                               QStringLiteral("Ref %1-%2").arg(number).arg(i)});
        store.put(number, record);
    }
    store.flush();
    return payments == PaymentCount || invoices < PaidInvoices;
}

// Paid on November 1 and 2, 2026.
inline QString PaidInNovember(int, int i)
{
    return QStringLiteral("2026-11-%1").arg(1 + i, 2, 10, QLatin1Char('0'));
}

} // namespace bench
