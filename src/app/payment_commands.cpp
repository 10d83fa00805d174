/*
 * Runs the payment commands: each asks the desk which saved invoice it concerns, opens a dialog
 * and passes the result back to the desk, which does the reading and writing of the file. Dialogs
 * that stay open while they work get callbacks, and these run desk calls inside m_guard so that an
 * error is shown while the dialog stays usable. The terms and void commands make one change after
 * their dialog closes, and an error there passes to the caller.
 */
#include "app/payment_commands.h"

#include "app/html_output.h"
#include "app/payment_desk.h"
#include "books/receivables_report.h"
#include "dialogs/payment_dialogs.h"
#include "dialogs/prompts.h"
#include "dialogs/receivables_window.h"
#include "storage/durable_file.h"

#include <QDir>

namespace tally {

PaymentCommands::PaymentCommands(QWidget &window, PaymentDesk &desk, Prompts &prompts, Guard guard,
                                 std::function<bool(int number)> openInvoice)
    : m_window(window), m_desk(desk), m_prompts(prompts), m_guard(std::move(guard)),
      m_openInvoice(std::move(openInvoice))
{
}

void PaymentCommands::recordPayment()
{
    const int number = m_desk.savedInvoice();
    qint64 total = 0;
    // A number of 0 means that there is no invoice to work on; the desk has dealt with the user by
    // then, so no message is added here.
    if (number == 0 || !m_desk.shownTotal(number, total))
        return;
    RecordPaymentDialog dialog(number, total, m_desk.record(number), QDate::currentDate(), m_prompts, &m_window);
    // The callbacks capture locals by reference, which holds because exec() returns before those
    // locals go out of scope.
    dialog.recordPayment = [&](const Payment &payment) {
        bool recorded = false;
        m_guard([&] {
            m_desk.addPayment(number, payment);
            recorded = true;
        });
        return recorded;
    };
    dialog.removePayment = [&](int index, const Payment &payment) {
        std::optional<PaymentRecord> now;
        m_guard([&] {
            if (!m_desk.removePayment(number, index, payment))
                m_prompts.showMessage(
                    QStringLiteral("The payments of invoice %1 were changed meanwhile; the list now shows them.")
                        .arg(number));
            // Read again whether or not the payment was removed, so the dialog gets the list as it
            // is in the file. If an error is raised first, the result stays empty.
            now = m_desk.record(number);
        });
        return now;
    };
    dialog.exec();
}

void PaymentCommands::paymentTerms()
{
    const int number = m_desk.savedInvoice();
    if (number == 0)
        return;
    const PaymentDesk::Terms before = m_desk.terms(number);
    PaymentTermsDialog dialog(number, before.invoice, before.defaults, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both values are passed on even if only one was edited; setTerms() compares them with the
    // file and writes the differences.
    m_desk.setTerms(number, PaymentDesk::Terms {dialog.invoiceTerms(), dialog.defaultTerms()});
}

void PaymentCommands::voidInvoice()
{
    const int number = m_desk.savedInvoice();
    if (number == 0)
        return;
    VoidInvoiceDialog dialog(number, m_desk.record(number), &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A choice other than these two leaves the record untouched.
    if (dialog.choice() == VoidInvoiceDialog::MakeVoid)
        m_desk.setVoid(number, true, dialog.reason());
    else if (dialog.choice() == VoidInvoiceDialog::UndoVoid)
        m_desk.setVoid(number, false, QString());
}

void PaymentCommands::receivables(const QDate &asOf)
{
    // Created on the heap because it may outlive this call; WA_DeleteOnClose frees it when it
    // closes. Its callbacks therefore capture this and no locals, and this object must outlive the
    // window.
    auto *window = new ReceivablesWindow(asOf, &m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ageOn = [this](const QDate &day) {
        std::optional<Receivables> aged;
        // An error caught by the guard leaves aged empty, which tells the window that there are no
        // figures for that day.
        m_guard([&] { aged = m_desk.receivables(day); });
        return aged;
    };
    window->openInvoice = m_openInvoice;
    window->exportCsv = [this](const Receivables &shown) { m_guard([&] { exportCsv(shown); }); };
    window->exportPdf = [this](const Receivables &shown) { m_guard([&] { exportPdf(shown); }); };
    // The callbacks are set before this first refresh. If it fails, close() also disposes of the
    // window, which was never opened.
    if (!window->refresh()) {
        window->close();
        return;
    }
    window->open();
}

void PaymentCommands::exportCsv(const Receivables &shown)
{
    // For figures as of 2024-03-31 the suggested name is Receivables-2024-03-31.csv in the home
    // folder.
    const std::optional<QString> path = m_prompts.saveFile(
        QStringLiteral("Export Receivables as CSV"),
        QDir::home().filePath(QStringLiteral("Receivables-%1.csv").arg(shown.asOf.toString(Qt::ISODate))),
        QStringLiteral("CSV files (*.csv)"));
    if (path)
        WriteFileDurably(*path, ReceivablesCsv(shown).toUtf8());
}

void PaymentCommands::exportPdf(const Receivables &shown)
{
    const std::optional<QString> path = m_prompts.saveFile(
        QStringLiteral("Export Receivables as PDF"),
        QDir::home().filePath(QStringLiteral("Receivables-%1.pdf").arg(shown.asOf.toString(Qt::ISODate))),
        QStringLiteral("PDF files (*.pdf)"));
    if (!path)
        return;
    // Runs under the guard set up in receivables(), so a failed write is reported there.
    WriteFileDurably(
        *path,
        HtmlPdf(QStringLiteral("Receivables as of %1").arg(shown.asOf.toString(Qt::ISODate)), ReceivablesHtml(shown)));
}

} // namespace tally
