#pragma once

#include "books/payment_book.h"
#include "books/receivables.h"

#include <QDate>
#include <QString>

#include <functional>

namespace tally {

class InvoiceForm;
class InvoiceSession;
class Prompts;

// The payment commands' rules, without widgets: which invoice a payment is for, what it may
// be, and the one read-modify-write of Payments.json that each change makes under the
// archive's lock. The first change in a run keeps a copy of the file in Backups.
class PaymentDesk
{
public:
    PaymentDesk(InvoiceSession &session, InvoiceForm &form, Prompts &prompts);

    QString paymentsFile() const;
    // Reads Payments.json; a damaged file is reported once, naming it, and turns the payment
    // commands off for this run, leaving the file as it is. Whether they are available.
    bool checkBook();
    bool available() const { return m_available; }
    // The whole book, or nothing recorded when the file cannot be read.
    PaymentBook bookOrEmpty() const;

    // The invoice a payment command works on: the one on screen, saved (unsaved work gets the
    // guard question first). 0 when the user stays, or after saying why there is none.
    int savedInvoice();
    // The total of the invoice on screen in cents; false after the message that it has none.
    bool shownTotal(int number, qint64 &cents);

    PaymentRecord record(int number) const;
    // The invoice's terms and the default for new invoices, in one reading of the file.
    struct Terms
    {
        int invoice;
        int defaults;
    };
    Terms terms(int number) const;

    void addPayment(int number, const Payment &payment);
    // Removes the payment at index (in the record's order); false when the record changed.
    bool removePayment(int number, int index, const Payment &expected);
    // Writes what differs from before, in one change of the file.
    void setTerms(int number, const Terms &terms);
    void setVoid(int number, bool isVoid, const QString &reason);

    // Every archived invoice's standing on asOf, and the receivables aged on it.
    std::vector<InvoiceStanding> standings(const QDate &asOf) const;
    Receivables receivables(const QDate &asOf) const;

private:
    // One change of the file under the lock; false when the user stopped waiting for it.
    bool change(const std::function<void(PaymentsStore &store)> &work);

    InvoiceSession &m_session;
    InvoiceForm &m_form;
    Prompts &m_prompts;
    bool m_available = true;
    bool m_backedUp = false;
};

} // namespace tally
