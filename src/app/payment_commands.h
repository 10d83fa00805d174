#pragma once

#include <QDate>
#include <functional>

class QWidget;

namespace tally {

class PaymentDesk;
class Prompts;
struct Receivables;

// The Payments menu's commands: each opens its dialog over the window and hands what the user
// chose to the desk. Errors from the files are shown and leave the dialog's work undone.
class PaymentCommands
{
public:
    using Guard = std::function<void(const std::function<void()> &command)>;

    // guard runs a command and shows the error it raises; openInvoice opens an archived
    // invoice through the guard question, true when it was opened.
    PaymentCommands(QWidget &window, PaymentDesk &desk, Prompts &prompts, Guard guard,
                    std::function<bool(int number)> openInvoice);

    void recordPayment();
    void paymentTerms();
    void voidInvoice();
    void receivables(const QDate &asOf = QDate::currentDate());

private:
    void exportCsv(const Receivables &shown);
    void exportPdf(const Receivables &shown);

    QWidget &m_window;
    PaymentDesk &m_desk;
    Prompts &m_prompts;
    Guard m_guard;
    std::function<bool(int number)> m_openInvoice;
};

} // namespace tally
