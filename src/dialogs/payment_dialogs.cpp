/*
 * Holds the dialogs that record or remove payments, choose payment terms and void an invoice. None
 * of them writes to storage here: RecordPaymentDialog hands each change to a callback and redraws
 * from the record it gets back, while the other two close and leave their choice to be read.
 * RecordPaymentDialog checks its input before calling out, and showRecord is the one place that
 * fills its fields from a record. TermsPicker keeps a combo box and a spin box in step for
 * PaymentTermsDialog.
 */
#include "dialogs/payment_dialogs.h"

#include "books/cents.h"
#include "books/invoice_date.h"
#include "dialogs/prompts.h"
#include "invoice/money_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tally {

namespace {

// The terms offered by name. TermsText and TermsPicker both walk this table, so a value added here
// gets its "Net" wording and its choice together.
const int StandardTerms[] = {0, 7, 15, 30, 60};
// The upper limit of the spin box in TermsPicker; a larger value passed in is cut down to it.
constexpr int MostTermDays = 3650;

// One line of the payment list: date, amount and method, then the reference in brackets if there
// is one.
QString PaymentLine(const Payment &payment)
{
    QString line = QStringLiteral("%1  %2  %3").arg(payment.date, payment.amount, payment.method);
    if (!payment.reference.isEmpty())
        line += QStringLiteral("  (%1)").arg(payment.reference);
    return line;
}

} // namespace

// Names the terms in words: 0 gives "Due on receipt", 30 is in the table and gives "Net 30", 45 is
// not and gives "45 days".
QString TermsText(int days)
{
    if (days == 0)
        return QStringLiteral("Due on receipt");
    for (const int standard : StandardTerms)
        if (days == standard)
            return QStringLiteral("Net %1").arg(days);
    return QStringLiteral("%1 days").arg(days);
}

// Keeps a reference to prompts, which must therefore outlive the dialog. The callbacks are members
// set after construction, so each is tested before it is called.
RecordPaymentDialog::RecordPaymentDialog(int number, qint64 totalCents, const PaymentRecord &record, const QDate &today,
                                         Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_number(number), m_total(totalCents), m_prompts(prompts)
{
    setWindowTitle(QStringLiteral("Record Payment"));
    setObjectName(QStringLiteral("RecordPaymentDialog"));

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("PaymentSummary"));

    m_date = new QLineEdit(today.toString(QStringLiteral("yyyy-MM-dd")), this);
    m_date->setObjectName(QStringLiteral("PaymentDateEdit"));
    m_date->setToolTip(QStringLiteral("The day the payment came in. F4 opens the calendar."));
    m_date->installEventFilter(this);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("PaymentAmountEdit"));
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("PaymentMethodBox"));
    m_method->setEditable(true);
    m_method->addItems(PaymentMethods());
    m_reference = new QLineEdit(this);
    m_reference->setObjectName(QStringLiteral("PaymentReferenceEdit"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("PaymentProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    m_payments = new QListWidget(this);
    m_payments->setObjectName(QStringLiteral("PaymentList"));
    m_payments->setAccessibleName(QStringLiteral("Payments recorded"));
    m_payments->setAccessibleDescription(QStringLiteral("The Delete key removes the selected payment."));
    m_payments->installEventFilter(this);
    m_payments->setMaximumHeight(120);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Date:"), m_date);
    form->addRow(QStringLiteral("&Amount:"), m_amount);
    form->addRow(QStringLiteral("&Method:"), m_method);
    form->addRow(QStringLiteral("&Reference:"), m_reference);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *recordButton = buttons->addButton(QStringLiteral("Record"), QDialogButtonBox::AcceptRole);
    recordButton->setObjectName(QStringLiteral("RecordBtn"));
    recordButton->setDefault(true);
    m_removeButton = buttons->addButton(QStringLiteral("Re&move Payment"), QDialogButtonBox::ActionRole);
    m_removeButton->setObjectName(QStringLiteral("RemovePaymentBtn"));
    // Leaves Record as the button Enter presses, even after the focus has been on this one.
    m_removeButton->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    connect(recordButton, &QPushButton::clicked, this, &RecordPaymentDialog::tryRecord);
    connect(m_removeButton, &QPushButton::clicked, this, &RecordPaymentDialog::removeSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *listLabel = new QLabel(QStringLiteral("Pa&yments recorded:"), this);
    listLabel->setBuddy(m_payments);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(listLabel);
    layout->addWidget(m_payments);
    layout->addWidget(buttons);

    // Comes last because it writes to the summary, the list, the amount box and the remove button,
    // which must all exist.
    showRecord(record);
}

void RecordPaymentDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The amount is what is typed most: it starts with the focus, the balance selected.
    m_amount->setFocus();
    m_amount->selectAll();
}

// Makes record the dialog's current state and redraws everything that depends on it. It runs at
// the start and again after a removal.
void RecordPaymentDialog::showRecord(const PaymentRecord &record)
{
    // Stored before the texts are built, so that balance() is asked with the new record in place.
    m_record = record;
    m_summary->setText(QStringLiteral("Invoice %1: total %2, paid %3, balance %4")
                           .arg(m_number)
                           .arg(CentsText(m_total), CentsText(record.paidCents()), CentsText(balance())));
    m_payments->clear();
    // Rows are added in the record's order, so a list row is also an index into m_record.payments.
    // removeSelected relies on this; sorting the list alone would make it remove the wrong
    // payment.
    for (const Payment &payment : record.payments)
        m_payments->addItem(PaymentLine(payment));
    // Selects the last payment in the record, so that after a removal there is again a row to act
    // on.
    if (m_payments->count() > 0)
        m_payments->setCurrentRow(m_payments->count() - 1);
    m_removeButton->setEnabled(m_payments->count() > 0);
    // Offers the whole balance as the next payment. An overpaid invoice, say with a balance of
    // -500 cents, offers zero instead of a negative amount, and tryRecord refuses zero until
    // something is typed.
    m_amount->setText(StripDollar(CentsText(std::max<qint64>(balance(), 0))));
    m_amount->selectAll();
}

// Shows why the input was not taken, inside the dialog, so the user can correct it without closing
// a message first.
void RecordPaymentDialog::refuse(const QString &why)
{
    m_problem->setText(why);
    m_problem->show();
}

// Checks the amount, then the date, then asks about an overpayment. The first failure stops it,
// with the focus on the field at fault and its text selected for retyping.
void RecordPaymentDialog::tryRecord()
{
    qint64 cents = 0;
    if (!ReadCents(m_amount->text(), cents) || cents <= 0) {
        refuse(QStringLiteral("The amount must be a number above 0, such as 112.00."));
        m_amount->setFocus();
        m_amount->selectAll();
        return;
    }
    const QDate day = ReadInvoiceDate(m_date->text());
    if (!day.isValid()) {
        refuse(QStringLiteral("The date must be a day, such as %1.").arg(QDate::currentDate().toString(Qt::ISODate)));
        m_date->setFocus();
        m_date->selectAll();
        return;
    }
    // More than the balance is allowed but must be confirmed. With a balance of 10000 cents, 10000
    // passes without a question and 10001 asks. Answering no returns to the dialog with the input
    // kept.
    if (cents > balance()
        && !m_prompts.askYesNo(QStringLiteral("%1 is more than the balance of %2 on invoice %3. Record it anyway?")
                                   .arg(CentsText(cents), CentsText(balance()))
                                   .arg(m_number)))
        return;
    // The date and amount are written anew from the parsed values, not copied as typed, so records
    // have one form however the user entered them. The method is free text, as the box is
    // editable.
    const Payment payment {day.toString(QStringLiteral("yyyy-MM-dd")), CentsText(cents),
                           m_method->currentText().trimmed(), m_reference->text().trimmed()};
    // The dialog closes once the callback reports success; otherwise it stays open with the
    // entries intact.
    if (recordPayment && recordPayment(payment))
        accept();
}

// Serves both the Remove Payment button and the Delete key in the list. The key works even while
// the button is disabled, so the checks on the row are needed here.
void RecordPaymentDialog::removeSelected()
{
    const int row = m_payments->currentRow();
    // currentRow is -1 when the list has no current item. The bounds test keeps the index below
    // inside the record.
    if (row < 0 || static_cast<std::size_t>(row) >= m_record.payments.size() || !removePayment)
        return;
    // A copy, so the payment stays whole whatever happens to m_record, which showRecord replaces.
    const Payment payment = m_record.payments[static_cast<std::size_t>(row)];
    if (!m_prompts.askYesNo(QStringLiteral("Remove the payment of %1 on %2 from invoice %3?")
                                .arg(payment.amount, payment.date)
                                .arg(m_number)))
        return;
    // The callback gets the row and the payment, and answers with the record as it stands
    // afterwards. An empty answer means nothing was removed, and the dialog keeps its present
    // state.
    if (const std::optional<PaymentRecord> now = removePayment(row, payment))
        showRecord(*now);
}

bool RecordPaymentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_date && key->key() == Qt::Key_F4) {
            // The calendar opens on the day already typed, or on today when the text can't be read
            // as a date. Cancelling it leaves the text alone.
            QDate initial = ReadInvoiceDate(m_date->text());
            if (const std::optional<QDate> chosen
                = m_prompts.pickDate(initial.isValid() ? initial : QDate::currentDate()))
                m_date->setText(chosen->toString(QStringLiteral("yyyy-MM-dd")));
            // The key is used up even when no date was chosen.
            return true;
        }
        if (watched == m_payments && key->key() == Qt::Key_Delete) {
            removeSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Offers the standard terms by name beside a spin box for any number of days. The spin box holds
// the value; the combo box is a shortcut that sets it and a label that follows it.
TermsPicker::TermsPicker(int days, QWidget *parent) : QWidget(parent)
{
    m_choices = new QComboBox(this);
    // Each choice carries its days as item data, which the lookups below use, so the wording can
    // change freely.
    for (const int standard : StandardTerms)
        m_choices->addItem(TermsText(standard), standard);
    // The -1 marks the choice without days of its own. It must stay last, because the code selects
    // it as count() - 1.
    m_choices->addItem(QStringLiteral("Other number of days"), -1);
    m_days = new QSpinBox(this);
    m_days->setRange(0, MostTermDays);
    m_days->setSuffix(QStringLiteral(" days"));
    m_days->setValue(days);
    const int index = m_choices->findData(days);
    // A value of 45 is not among the choices, so findData gives -1 and the last entry, "Other
    // number of days", is shown. Both boxes are set before the connections are made, so neither
    // handler runs yet.
    m_choices->setCurrentIndex(index >= 0 ? index : m_choices->count() - 1);
    // A standard choice writes its days to the spin box. "Other number of days" keeps the present
    // number and moves the focus there for typing.
    connect(m_choices, &QComboBox::currentIndexChanged, this, [this] {
        const int standard = m_choices->currentData().toInt();
        if (standard >= 0)
            m_days->setValue(standard);
        else
            m_days->setFocus();
    });
    connect(m_days, &QSpinBox::valueChanged, this, [this](int value) {
        const int index = m_choices->findData(value);
        // Without the blocker, typing 45 would switch the combo box to the last entry, whose
        // handler would answer by setting the focus. Blocked, the combo box follows quietly: 45
        // shows "Other number of days", 60 shows "Net 60".
        QSignalBlocker quiet(m_choices);
        m_choices->setCurrentIndex(index >= 0 ? index : m_choices->count() - 1);
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_choices, 1);
    row->addWidget(m_days);
    // Focus given to the picker goes to the combo box. The setFocus call and the label shortcuts
    // in PaymentTermsDialog depend on this, since the picker itself takes no input.
    setFocusProxy(m_choices);
}

int TermsPicker::days() const
{
    return m_days->value();
}

// Edits two separate terms side by side, those of this invoice and those for new ones. Changing
// one picker does not touch the other, and nothing is applied here on OK.
PaymentTermsDialog::PaymentTermsDialog(int number, int invoiceTerms, int defaultTerms, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Payment Terms"));
    setObjectName(QStringLiteral("PaymentTermsDialog"));
    m_invoice = new TermsPicker(invoiceTerms, this);
    m_invoice->setObjectName(QStringLiteral("InvoiceTerms"));
    m_default = new TermsPicker(defaultTerms, this);
    m_default->setObjectName(QStringLiteral("DefaultTerms"));
    auto *form = new QFormLayout;
    // The shortcut is the first digit of the number: invoice 1042 gives "Invoice &1042:", reached
    // with Alt+1.
    form->addRow(QStringLiteral("Invoice &%1:").arg(number), m_invoice);
    form->addRow(QStringLiteral("&New invoices:"), m_default);
    auto *hint = new QLabel(
        QStringLiteral("The due date is the invoice's date plus these days. New invoices, and invoices with "
                       "nothing recorded, take the terms for new invoices."),
        this);
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    m_invoice->setFocus();
}

// Takes one of two shapes from the record: an invoice in force can be voided with a reason, and a
// void one shows its reason and can be restored. Either way the outcome is left in m_choice.
VoidInvoiceDialog::VoidInvoiceDialog(int number, const PaymentRecord &record, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Void Invoice"));
    setObjectName(QStringLiteral("VoidInvoiceDialog"));
    m_reason = new QLineEdit(record.voidReason, this);
    m_reason->setObjectName(QStringLiteral("VoidReasonEdit"));
    auto *buttons = new QDialogButtonBox(this);
    auto *layout = new QVBoxLayout(this);
    if (record.isVoid) {
        auto *text = new QLabel(QStringLiteral("Invoice %1 is void.").arg(number), this);
        // The reason of a void invoice is there to be read; it can't be edited while undoing.
        m_reason->setReadOnly(true);
        layout->addWidget(text);
        QPushButton *undo = buttons->addButton(QStringLiteral("&Undo Void"), QDialogButtonBox::AcceptRole);
        undo->setObjectName(QStringLiteral("UndoVoidBtn"));
        undo->setDefault(true);
        connect(undo, &QPushButton::clicked, this, [this] {
            // Set before accept, so the choice is already in place when the dialog's run ends.
            // Cancel leaves m_choice untouched.
            m_choice = UndoVoid;
            accept();
        });
    } else {
        auto *text = new QLabel(
            QStringLiteral("Invoice %1 keeps its number and stays in the archive, but leaves every receivable and "
                           "report total.")
                .arg(number),
            this);
        text->setWordWrap(true);
        layout->addWidget(text);
        QPushButton *makeVoid = buttons->addButton(QStringLiteral("&Void"), QDialogButtonBox::AcceptRole);
        makeVoid->setObjectName(QStringLiteral("VoidBtn"));
        makeVoid->setDefault(true);
        connect(makeVoid, &QPushButton::clicked, this, [this] {
            m_choice = MakeVoid;
            accept();
        });
    }
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Reason:"), m_reason);
    // Added after the branch, so the reason stands under whichever text was put in above.
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_reason->setFocus();
}

QString VoidInvoiceDialog::reason() const
{
    // Trimmed, so a reason of blanks comes back as an empty text. The dialog itself accepts an
    // empty reason.
    return m_reason->text().trimmed();
}

} // namespace tally
