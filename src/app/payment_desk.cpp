/*
 * Applies the rules for payments, terms and void marks between the commands and the payments file.
 * Queries open the file afresh, so they see what other copies of the program have written. Every
 * change goes through change(), which takes the archive lock, backs the file up once per run, lets
 * a callback edit the store and then flushes it. checkBook() sets m_available, which decides
 * whether bookOrEmpty() tries the file at all.
 */
#include "app/payment_desk.h"

#include "app/invoice_session.h"
#include "books/cents.h"
#include "dialogs/prompts.h"
#include "invoice/invoice_design.h"
#include "invoice/invoice_form.h"
#include "storage/archive_lock.h"
#include "storage/backups.h"
#include "storage/store_error.h"

#include <QFileInfo>

namespace tally {

PaymentDesk::PaymentDesk(InvoiceSession &session, InvoiceForm &form, Prompts &prompts)
    : m_session(session), m_form(form), m_prompts(prompts)
{
}

QString PaymentDesk::paymentsFile() const
{
    return PaymentsFile(m_session.configFolder());
}

bool PaymentDesk::checkBook()
{
    try {
        // Reading the file is the check; its records are read when a command needs them.
        PaymentsStore store(paymentsFile());
        m_available = true;
    } catch (const StoreError &error) {
        m_available = false;
        m_prompts.showMessage(error.message()
                              + QStringLiteral("\r\n\r\nThe payment commands are off until this file is mended; "
                                               "invoices can be written, saved and printed as ever."));
    }
    return m_available;
}

PaymentBook PaymentDesk::bookOrEmpty() const
{
    // With the file known to be damaged, or failing now, callers get an empty book instead of an
    // exception, so invoices can still be listed.
    if (!m_available)
        return PaymentBook();
    try {
        return LoadPaymentBook(paymentsFile());
    } catch (const StoreError &) {
        return PaymentBook();
    }
}

int PaymentDesk::savedInvoice()
{
    // Comes first because settling unsaved work can change what is on screen; the number and the
    // archived state are read only afterwards.
    if (!m_session.leaveForPayments())
        return 0;
    const int number = m_session.shownNumber();
    if (!m_session.shownIsArchived()) {
        m_prompts.showMessage(QStringLiteral("Invoice %1 is not saved: save it first.").arg(number));
        return 0;
    }
    return number;
}

bool PaymentDesk::shownTotal(int number, qint64 &cents)
{
    // The total is read from the form's grid, not from the archive; number serves only the
    // message.
    if (ReadCents(m_form.grid(GridField::Totals).cell(TotalValueCol, TotalRow), cents))
        return true;
    m_prompts.showMessage(QStringLiteral("Invoice %1 has no total: calculate and save it first.").arg(number));
    return false;
}

PaymentRecord PaymentDesk::record(int number) const
{
    return PaymentsStore(paymentsFile()).record(number);
}

PaymentDesk::Terms PaymentDesk::terms(int number) const
{
    // One store supplies both values, so they come from the same state of the file.
    const PaymentsStore store(paymentsFile());
    return Terms {store.record(number).terms, store.defaultTerms()};
}

bool PaymentDesk::change(const std::function<void(PaymentsStore &store)> &work)
{
    // Taken before the file is read and held until return, so another copy cannot write between
    // the read and the flush and have its change lost.
    ArchiveLock lock(m_session.configFolder());
    if (!m_session.takeArchive(lock))
        return false;
    const QString file = paymentsFile();
    // The flag is set only after the backup succeeds: if the backup throws, the change is
    // abandoned and the next one tries again. With no file yet there is nothing to copy, so the
    // backup waits for a later change in the run.
    if (!m_backedUp && QFileInfo::exists(file)) {
        BackUpPayments(m_session.configFolder());
        m_backedUp = true;
    }
    PaymentsStore store(file);
    // An exception from work skips the flush.
    work(store);
    store.flush();
    return true;
}

void PaymentDesk::addPayment(int number, const Payment &payment)
{
    change([&](PaymentsStore &store) {
        PaymentRecord record = store.record(number);
        record.payments.push_back(payment);
        store.put(number, record);
    });
}

bool PaymentDesk::removePayment(int number, int index, const Payment &expected)
{
    bool removed = false;
    change([&](PaymentsStore &store) {
        PaymentRecord record = store.record(number);
        // Another copy may have changed the list since it was shown: remove only what was asked.
        if (index < 0 || static_cast<std::size_t>(index) >= record.payments.size())
            return;
        const Payment &found = record.payments[static_cast<std::size_t>(index)];
        // All four fields must match the payment the user saw, since the same index may now hold
        // another one. Two identical payments are told apart by index alone.
        if (found.date != expected.date || found.amount != expected.amount || found.method != expected.method
            || found.reference != expected.reference)
            return;
        record.payments.erase(record.payments.begin() + index);
        store.put(number, record);
        removed = true;
    });
    return removed;
}

void PaymentDesk::setTerms(int number, const Terms &terms)
{
    change([&](PaymentsStore &store) {
        // Compared with the store just read under the lock, not with what the dialog showed. If
        // the invoice goes from 30 to 14 and the default stays 30, only the invoice's record is
        // put.
        if (store.defaultTerms() != terms.defaults)
            store.setDefaultTerms(terms.defaults);
        PaymentRecord record = store.record(number);
        if (record.terms != terms.invoice) {
            record.terms = terms.invoice;
            store.put(number, record);
        }
    });
}

void PaymentDesk::setVoid(int number, bool isVoid, const QString &reason)
{
    change([&](PaymentsStore &store) {
        PaymentRecord record = store.record(number);
        record.isVoid = isVoid;
        // Undoing a void also clears its reason, so no old reason stays on a valid invoice.
        record.voidReason = isVoid ? reason : QString();
        store.put(number, record);
    });
}

std::vector<InvoiceStanding> PaymentDesk::standings(const QDate &asOf) const
{
    return Standings(m_session.listInvoices(), bookOrEmpty(), asOf);
}

Receivables PaymentDesk::receivables(const QDate &asOf) const
{
    // Does not go through bookOrEmpty(): an unreadable file must not pass for one without
    // payments, which would make paid invoices look owed.
    return LoadReceivables(m_session.archiveFile(), paymentsFile(), asOf);
}

} // namespace tally
