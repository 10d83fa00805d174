#pragma once

#include "books/payment_book.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tally {

class Prompts;

// Record Payment: date, amount, method and reference of one payment for one invoice, above
// the payments already recorded for it. Enter records; a refused amount or date is said in
// the dialog, which stays open.
class RecordPaymentDialog : public QDialog
{
    Q_OBJECT
public:
    RecordPaymentDialog(int number, qint64 totalCents, const PaymentRecord &record, const QDate &today,
                        Prompts &prompts, QWidget *parent = nullptr);

    // Records the payment; false when it was not (the reason was shown), which keeps the
    // dialog open.
    std::function<bool(const Payment &payment)> recordPayment;
    // Removes the payment at index; the record as it now stands, or nothing when it was not
    // removed.
    std::function<std::optional<PaymentRecord>(int index, const Payment &payment)> removePayment;

    qint64 balance() const { return m_total - m_record.paidCents(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showRecord(const PaymentRecord &record);
    void tryRecord();
    void removeSelected();
    void refuse(const QString &why);

    int m_number;
    qint64 m_total;
    PaymentRecord m_record;
    Prompts &m_prompts;
    QLineEdit *m_date;
    QLineEdit *m_amount;
    QComboBox *m_method;
    QLineEdit *m_reference;
    QLabel *m_problem;
    QLabel *m_summary;
    QListWidget *m_payments;
    QPushButton *m_removeButton;
};

// Days from an invoice's date to its due date, offered as the usual terms or any number.
class TermsPicker : public QWidget
{
    Q_OBJECT
public:
    explicit TermsPicker(int days, QWidget *parent = nullptr);
    int days() const;
    QComboBox *choices() const { return m_choices; }
    QSpinBox *dayBox() const { return m_days; }

private:
    QComboBox *m_choices;
    QSpinBox *m_days;
};

// Payment Terms: the terms of one invoice, and the default for invoices with none of their own.
class PaymentTermsDialog : public QDialog
{
    Q_OBJECT
public:
    PaymentTermsDialog(int number, int invoiceTerms, int defaultTerms, QWidget *parent = nullptr);
    int invoiceTerms() const { return m_invoice->days(); }
    int defaultTerms() const { return m_default->days(); }

private:
    TermsPicker *m_invoice;
    TermsPicker *m_default;
};

// Void Invoice: marks an invoice void with a reason, or undoes that.
class VoidInvoiceDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Cancelled, MakeVoid, UndoVoid };
    VoidInvoiceDialog(int number, const PaymentRecord &record, QWidget *parent = nullptr);
    Choice choice() const { return m_choice; }
    QString reason() const;

private:
    Choice m_choice = Cancelled;
    QLineEdit *m_reason;
};

// "Due on receipt", "Net 30", or "45 days".
QString TermsText(int days);

} // namespace tally
