/*
 * Puts the invoice window on the screen and stands between its controls and the classes that do
 * the work. It answers as the invoice form and screen, so the session, calculation and output read
 * and write the controls through text, flag, grid and invoiceNumber, while the menu and button
 * handlers pass commands on to those same helpers. The constructor builds controls first and
 * helpers afterwards; the first show then queues FormActivate, which checks the terms and restores
 * the last state, and closing hands that state back to the session. Commands that may fail run
 * inside guard, which turns an exception into a message.
 */
#include "app/main_window.h"

#include "app/app_info.h"
#include "app/completion.h"
#include "app/grid_view.h"
#include "app/key_filter.h"
#include "books/customers.h"
#include "dialogs/archive_list_model.h"
#include "dialogs/customers_window.h"
#include "dialogs/open_invoice_form.h"
#include "dialogs/prompts.h"
#include "dialogs/user_terms.h"
#include "dialogs/window_geometry.h"
#include "invoice/calculation.h"
#include "invoice/invoice_design.h"
#include "invoice/invoice_fields.h"
#include "invoice/user_error.h"
#include "printing/fitted_image.h"
#include "printing/printer_service.h"
#include "storage/kept_logo.h"
#include "storage/store_error.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocument>
#include <exception>

namespace tally {

namespace {

// Used both when the kept logo cannot be loaded at start-up and when a newly chosen picture is
// refused.
const QString LogoError
    = QStringLiteral("Error loading company logo. The logo file type should be: .bmp .png .jpg .jpeg");
const QString PictureFilter = QStringLiteral("Image (*.png *.bmp *.jpeg *.jpg *.gif)");
const QString UnknownError = QStringLiteral("An unexpected error occurred.");
const QString OutOfMemory = QStringLiteral("There is not enough memory to finish this command.");

// Memo text as the invoice stores it: lines joined by CR LF. The raw text keeps every
// character the user typed or the file held (toPlainText would turn no-break spaces into
// spaces and line separators into line breaks); only the memo's own line breaks, which it
// keeps as paragraph separators, become CR LF.
QString StoredText(const QPlainTextEdit *memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

// The way back from StoredText. A lone CR in the stored text also becomes a line break, so it is
// read back from the memo as CR LF.
void ShowStoredText(QPlainTextEdit *memo, const QString &stored)
{
    QString text = stored;
    // The pairs must go first: replacing single CRs first would turn "A\r\nB" into "A\n\nB" and
    // double every line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(text);
}

} // namespace

// The order of the steps matters: the grid models are set up before the controls are built, and
// the session comes before the output, payment, report and completion helpers, which are given it
// or its results.
TMainForm::TMainForm(Prompts &prompts, PrinterService &printer, const QString &configFolder, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_printer(printer), m_items(ItemColumnCount, ItemGridRows, 1),
      m_taxes(TaxColumnCount, TaxGridRows, 1), m_totals(TotalColumnCount, TotalRowCount, 0),
      m_layout(QSize(DesignClientWidth, DesignClientHeight)), m_calendarDate(2020, 1, 30)
{
    SetUpInvoiceGrids(m_items, m_taxes, m_totals);
    // The design scrolls on a screen smaller than itself; the menu bar stays in view above it.
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ClientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    // The client area grows with the window but not below its minimum, the design size; below that
    // the scroller shows its bars.
    scroller->setWidgetResizable(true);
    // Held here although setWidget makes the scroller's side its parent, so that the destructor
    // can delete it early. A deleted child leaves its parent's list, so it is not deleted twice.
    m_client = std::make_unique<QWidget>();
    m_client->setObjectName(QStringLiteral("ClientArea"));
    m_client->setMinimumSize(DesignClientWidth, DesignClientHeight);
    scroller->setWidget(m_client.get());
    setCentralWidget(scroller);
    buildControls(m_client.get());
    buildMenu();
    buildArchiveMenu();
    GiveMenuShortcutsPriority(this, menuBar());
    m_client->installEventFilter(this);
    // m_session is still null at this point, so nothing that filling the form sets off may route a
    // command to the session.
    ShowFreshInvoice(*this);

    const int menuHeight = menuBar()->height();
    setMinimumSize(DesignClientWidth, DesignClientHeight + menuHeight);
    resize(DesignClientWidth, DesignClientHeight + menuHeight);
    m_layout.apply(m_client->size());
    fitOnScreen();
    CentreOnScreen(this);

    ConfigFolder = configFolder;
    // Must run before the session is made: it completes ConfigFolder, and the session expects a
    // folder that ends with "/".
    FormCreate();
    InvoiceScreen &screen = *this;
    m_session = std::make_unique<InvoiceSession>(*this, screen, m_prompts, ConfigFolder);
    SnapshotHooks hooks;
    hooks.ask = [this](const QString &question) { return m_prompts.askYesNoCancel(question); };
    hooks.recalculate = [this] { CalculateBtnClick(); };
    // The size is worked out when the errors are shown, so it follows the window's size at that
    // moment.
    hooks.showErrors = [this](const QString &text) {
        m_prompts.showErrorList(errorListSize().width(), errorListSize().height(), text);
    };
    hooks.keptLogo = [this] { return LoadKeptLogo(ConfigFolder); };
    m_output = std::make_unique<InvoiceOutput>(*this, m_prompts, m_printer, InvoiceEdited, m_printerFont, hooks);
    m_paymentDesk = std::make_unique<PaymentDesk>(*m_session, *this, m_prompts);
    m_paymentCommands = std::make_unique<PaymentCommands>(
        *this, *m_paymentDesk, m_prompts, [this](const std::function<void()> &command) { guard(command); },
        [this](int number) {
            // guard swallows an exception from open, so opened stays false then, and the caller
            // gets the same answer as when the user stays on the shown invoice.
            bool opened = false;
            guard([&] { opened = m_session->open(number); });
            return opened;
        });
    buildPaymentsMenu();
    m_reportCommands = std::make_unique<ReportCommands>(
        *this, *m_session, m_prompts, m_printer, [this](const std::function<void()> &command) { guard(command); },
        [this](int number) {
            bool opened = false;
            guard([&] { opened = m_session->open(number); });
            return opened;
        });
    buildReportsMenu();
    m_completion
        = std::make_unique<InvoiceCompletion>(CustomerInfoMemo, ItemsGrid, m_items, *this, m_session->archiveFile());
}

TMainForm::~TMainForm()
{
    // The controls go first, while the grid models they show still exist; losing the focus
    // on the way is no end of editing.
    m_closing = true;
    // Done in the destructor's body, this comes before any member is destroyed, whatever order the
    // members are declared in.
    m_client.reset();
}

// ---- the invoice form over the controls ----

GridModel &TMainForm::grid(GridField which)
{
    switch (which) {
    case GridField::Items:
        return m_items;
    case GridField::Taxes:
        return m_taxes;
    case GridField::Totals:
        break;
    }
    // Outside the switch, so every path returns a grid; a value that matches no case gets the
    // totals too.
    return m_totals;
}

// The memos go through StoredText and so give CR LF line ends; the two line edits give their text
// as it is. setText mirrors this field by field, and a new field needs a case in both.
QString TMainForm::text(TextField which) const
{
    switch (which) {
    case TextField::Date:
        return DateEdit->text();
    case TextField::CompanyInfo:
        return StoredText(CompanyInfoMemo);
    case TextField::CustomerInfo:
        return StoredText(CustomerInfoMemo);
    case TextField::ShippingInfo:
        return StoredText(ShippingInfoMemo);
    case TextField::Shipping:
        return ShippingEdit->text();
    case TextField::FinalText:
        return StoredText(FinalTextMemo);
    }
    return QString();
}

void TMainForm::setText(TextField which, const QString &value)
{
    switch (which) {
    case TextField::Date:
        DateEdit->setText(value);
        break;
    case TextField::CompanyInfo:
        ShowStoredText(CompanyInfoMemo, value);
        break;
    case TextField::CustomerInfo:
        ShowStoredText(CustomerInfoMemo, value);
        break;
    case TextField::ShippingInfo:
        ShowStoredText(ShippingInfoMemo, value);
        break;
    case TextField::Shipping:
        ShippingEdit->setText(value);
        break;
    case TextField::FinalText:
        ShowStoredText(FinalTextMemo, value);
        break;
    }
}

// The argument is ignored here and in setFlag, since the tax summary box stands for whichever flag
// is asked for. A second flag would need a choice in both.
bool TMainForm::flag(FlagField) const
{
    return ShowTaxSummaryCheck->isChecked();
}

void TMainForm::setFlag(FlagField, bool on)
{
    ShowTaxSummaryCheck->setChecked(on);
}

int TMainForm::invoiceNumber() const
{
    return InvoiceNumberSpin->value();
}

void TMainForm::setInvoiceNumber(int number)
{
    // The program setting the number (the settings at start-up) loads without asking; an
    // error reaches the caller.
    number = qBound(InvoiceNumberSpin->minimum(), number, InvoiceNumberSpin->maximum());
    // Compared after the clamping, so a number beyond the box's range counts as the limit it is
    // cut to. The number already in the box is not loaded again.
    if (number != InvoiceNumberSpin->value())
        m_session->show(number);
}

void TMainForm::showNumber(int number)
{
    // Without the blocker the new value would be announced like a change by the user, and the
    // session would be asked to leave the invoice it is just showing.
    const QSignalBlocker blocker(InvoiceNumberSpin);
    InvoiceNumberSpin->setValue(number);
}

// Text in an open cell editor is not in the grid's model yet. Calculating, printing, previewing
// and the PDF export call this first, or they would work with the cell's old content.
void TMainForm::commitEdits()
{
    ItemsGrid->commitOpenEditor();
    TaxGrid->commitOpenEditor();
    TotalGrid->commitOpenEditor();
}

void TMainForm::scrollToTop()
{
    ItemsGrid->scrollToTop();
}

QSize TMainForm::errorListSize() const
{
    // Leaves the list 100 pixels smaller than the window each way: a window of 900 by 700 gives
    // 800 by 600.
    return QSize(width() - 100, height() - 100);
}

// ---- start, activation, close ----

void TMainForm::FormCreate()
{
    setWindowTitle(ProgramName());
    QCoreApplication::setApplicationName(ProgramName());
    // Taken at start, and used by FormActivate as the first folder of the picture dialog.
    StartFolder = QDir::currentPath();
    // A given folder gets its closing "/" when it lacks one, so "/data/books" becomes
    // "/data/books/". File names are appended directly to it. The default folder is taken as it
    // comes.
    if (ConfigFolder.isEmpty())
        ConfigFolder = DefaultConfigFolder();
    else if (!ConfigFolder.endsWith(QLatin1Char('/')))
        ConfigFolder += QLatin1Char('/');
    FirstActivation = true;
    InvoiceEdited = false;
}

void TMainForm::FormActivate()
{
    if (!FirstActivation)
        return;
    // Cleared before the terms are asked, so a second call returns at once instead of starting
    // over.
    FirstActivation = false;
    if (!CheckUserTerms(ConfigFolder, QStringLiteral("User.json"), TermsText(), m_prompts)) {
        // The settings have not been restored yet, so by the session's rule the closing does not
        // write the design state over them.
        close();
        return;
    }
    QString printerName;
    // Fills in printerName, which the next line needs, and the printer font.
    m_session->restoreLastState(m_printerFont, printerName);
    m_output->selectKeptPrinter(printerName);
    LoadCompanyLogo();
    // A damaged Payments.json turns only the payment commands off; the invoices go on.
    if (!m_paymentDesk->checkBook())
        for (QAction *action : m_paymentsMenu->actions())
            action->setEnabled(false);
    m_pictureFolder = StartFolder;
    // Room for four rows and 4 pixels more: rows of 24 pixels give 4 * 24 + 4 = 100.
    m_layout.setDesignHeight(TotalGrid, 4 * TotalGrid->rowHeight(0) + 4);
    // The changed design height brings no resize event, so the layout has to be applied by hand.
    m_layout.apply(m_client->size());
}

void TMainForm::FormClose()
{
    m_session->keepLastState(m_printerFont, m_printer.printerName());
}

void TMainForm::LoadCompanyLogo()
{
    QImage picture;
    // Caught here rather than left to guard, so that a damaged logo does not cut short the rest of
    // FormActivate. The file is deleted so that the next start does not meet it again.
    try {
        picture = LoadKeptLogo(ConfigFolder);
    } catch (const StoreError &) {
        m_prompts.showMessage(LogoError);
        DeleteKeptLogo(ConfigFolder);
        return;
    }
    LogoImage->setImage(picture);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once on the screen the frame's size becomes known, and the title bar must fit too. A
    // window manager may add the frame only a little later; the window then moves.
    if (!m_fitFramePending) {
        m_fitFramePending = true;
        QMetaObject::invokeMethod(
            this, [this] { fitFrameOnScreen(); }, Qt::QueuedConnection);
    }
    // Queued, so the first activation runs once the window is on the screen: the terms
    // window then opens over the main window in its design state.
    if (FirstActivation && !m_activationQueued) {
        m_activationQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { guard([this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    fitFrameOnScreen();
}

void TMainForm::fitFrameOnScreen()
{
    // A frame as large as the window itself means that no frame is known yet. The flag then stays
    // set, and the next move event tries again; once the fit is done, later moves by the user
    // change nothing here.
    if (!m_fitFramePending || frameGeometry().size() == size())
        return;
    // Cleared before fitting, because a move made while fitting comes back here through moveEvent.
    m_fitFramePending = false;
    fitOnScreen();
}

void TMainForm::fitOnScreen()
{
    FitOnScreen(this);
    // Where the design scrolls one way, its scroll bar takes room from the other way: that room
    // is given back where the screen has it.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize design(DesignClientWidth, DesignClientHeight + menuBar()->height());
    QSize wanted = size();
    // Both tests look at the present size, not at wanted. Say the design with its menu bar is 800
    // by 600 and a scroll bar takes 16: a window of 800 by 500 scrolls down, so it wants a width
    // of 816 and keeps its height.
    if (height() < design.height())
        wanted.setWidth(qMax(width(), design.width() + bar));
    if (width() < design.width())
        wanted.setHeight(qMax(height(), design.height() + bar));
    if (wanted != size()) {
        resize(wanted);
        // The added room may reach past the screen's edge, so the window is fitted once more.
        FitOnScreen(this);
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Set first, so that the date box losing its focus during the closing does not count as the
    // end of editing and save. The event is accepted even when FormClose fails; guard has shown
    // the message by then.
    m_closing = true;
    guard([this] { FormClose(); });
    event->accept();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client.get() && event->type() == QEvent::Resize) {
        m_layout.apply(m_client->size());
    } else if (watched == LogoLabel && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            guard([this] { LogoImageClick(); });
    } else if (watched == LogoImage && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, so that one is let through as well.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // A held key opens the picture dialog once. Its repeats are still consumed below,
                // so they do not reach the control.
                if (!key->isAutoRepeat())
                    guard([this] { LogoImageClick(); });
                return true;
            }
        }
    } else if (watched == DateEdit) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                guard([this] { DateEditClick(); });
            break;
        case QEvent::KeyPress: {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The key is not consumed and still reaches the line edit. When the focus leaves
                // later, the session saves only what is not saved yet, so the same work is not
                // written twice.
                guard([this] { InvoiceEditingDone(); });
            } else if (key == Qt::Key_F4 || (key == Qt::Key_Down && keyEvent->modifiers() & Qt::AltModifier)) {
                // The keyboard's way to the calendar, as for a drop-down box.
                guard([this] { DateEditClick(); });
                return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            // Editing ends when the focus moves to another control of this window; a dialog
            // opening over it (the calendar), a popup or closing the window does not end it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_closing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                guard([this] { InvoiceEditingDone(); });
            break;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- commands ----

void TMainForm::ClearBtnClick()
{
    m_session->clear();
}

void TMainForm::DateEditClick()
{
    // The calendar opens at the date last picked in it, or at the constructor's date, not at the
    // one written in the date box, whose text may be anything.
    const std::optional<QDate> chosen = m_prompts.pickDate(m_calendarDate);
    if (!chosen || !chosen->isValid())
        return;
    m_calendarDate = *chosen;
    // Only fills the box; saving waits until editing ends with Return or with the focus moving on.
    DateEdit->setText(CalendarDateText(*chosen));
}

void TMainForm::InvoiceEditingDone()
{
    m_session->editingDone();
}

void TMainForm::InvoiceNumberSpinChange()
{
    m_session->changeNumber(InvoiceNumberSpin->value());
}

void TMainForm::SaveBtnClick()
{
    m_session->save();
}

void TMainForm::newInvoice()
{
    // A new invoice is typed from its customer on.
    if (m_session->newInvoice())
        CustomerInfoMemo->setFocus();
}

void TMainForm::newInvoiceFromThis()
{
    if (!m_session->newInvoiceFromThis())
        return;
    // Works out the totals from the items and taxes that were kept, after the session has set up
    // the new invoice.
    CalculateBtnClick();
    CustomerInfoMemo->setFocus();
}

void TMainForm::showCustomers()
{
    // A damaged archive raises its error here, before any window opens.
    auto *window = new CustomersWindow(
        SummarizeCustomers(m_session->listInvoices(), m_paymentDesk->bookOrEmpty(), QDate::currentDate()), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->newInvoiceFor = [this](const CustomerSummary &customer) {
        bool started = false;
        guard([&] { started = m_session->newInvoiceFor(customer.lastNumber); });
        if (started)
            CustomerInfoMemo->setFocus();
        return started;
    };
    window->showInvoicesOf = [this, window](const CustomerSummary &customer) {
        // With WA_DeleteOnClose, close only schedules the deletion, so customer can still be read
        // on the next line even if the window holds it.
        window->close();
        guard([&] { openInvoiceList(customer.name); });
    };
    window->open();
}

void TMainForm::openInvoiceList(const QString &filter)
{
    // A damaged archive stops here with the store's message, before any list opens.
    auto *list = new OpenInvoiceForm(m_session->listInvoices(), this);
    // When the payment book cannot be used, the list still opens, just without payment details.
    if (m_paymentDesk->available())
        list->model().setPayments(m_paymentDesk->bookOrEmpty(), QDate::currentDate());
    list->setAttribute(Qt::WA_DeleteOnClose);
    if (!filter.isEmpty())
        list->setFilterText(filter);
    list->openInvoice = [this](int number) {
        bool opened = false;
        guard([&] { opened = m_session->open(number); });
        return opened;
    };
    list->deleteInvoice = [this](int number) {
        // deleted stays false when remove throws, so the list is not told that an invoice has gone
        // while it may still be archived.
        bool deleted = false;
        guard([&] { deleted = m_session->remove(number); });
        return deleted;
    };
    list->open();
}

void TMainForm::exportArchiveCsv()
{
    m_output->exportArchiveCsv(m_session->archiveFile());
}

void TMainForm::CalculateBtnClick()
{
    // Comes before the calculation, so that a cell still being edited counts with its new text.
    commitEdits();
    QString shipping = ShippingEdit->text();
    const QString errors = CalculateInvoice(m_items, m_taxes, m_totals, shipping);
    // CalculateInvoice may rewrite the shipping text. The box is set only when it did, since
    // setText would move the cursor and drop the undo history for nothing.
    if (shipping != ShippingEdit->text())
        ShippingEdit->setText(shipping);
    if (!errors.isEmpty())
        m_prompts.showErrorList(errorListSize().width(), errorListSize().height(), errors);
    // Cleared even when errors were listed: for this flag the calculation counts as done.
    InvoiceEdited = false;
}

void TMainForm::LogoImageClick()
{
    const std::optional<QString> chosen = m_prompts.openPicture(m_pictureFolder, PictureFilter);
    if (!chosen)
        return;
    const QImage picture = KeepLogo(*chosen, ConfigFolder);
    // A null picture leaves the logo on the screen as it was.
    if (picture.isNull()) {
        m_prompts.showMessage(LogoError);
        return;
    }
    LogoImage->setImage(picture);
}

void TMainForm::MenuPrinterFontClick()
{
    const std::optional<QFont> chosen = m_prompts.pickFont(m_printerFont.toFont());
    // Cancelling keeps the font in use. The choice reaches the settings file when the window
    // closes.
    if (chosen)
        m_printerFont.setFont(*chosen);
}

void TMainForm::MenuQuitClick()
{
    // Goes through closeEvent, so quitting from the menu keeps the last state just as closing the
    // window does.
    close();
}

void TMainForm::MenuAboutClick()
{
    m_prompts.showAbout(ProgramName(), ProgramDescription(), WebSiteAddress(), WebSiteUrl());
}

void TMainForm::MenuItem2Click()
{
    m_prompts.showTermsAgreed(TermsText());
}

void TMainForm::PrintBtnClick()
{
    commitEdits();
    m_output->print();
}

void TMainForm::PrintPreviewBtnClick()
{
    commitEdits();
    m_output->preview(errorListSize().width(), errorListSize().height());
}

void TMainForm::MenuExportPdfClick()
{
    commitEdits();
    m_output->exportPdf();
}

void TMainForm::guard(const std::function<void()> &command)
{
    // Handlers are called from Qt's event loop, which exceptions must not pass through. The
    // command runs before guard returns, so callers may capture locals by reference. With nested
    // guards the inner one shows the message, and the outer command carries on as if nothing was
    // thrown.
    try {
        command();
    } catch (const UserError &error) {
        m_prompts.showMessage(error.message());
    } catch (const std::bad_alloc &) {
        // The text is a ready constant, so no string has to be built when memory has run out.
        m_prompts.showMessage(OutOfMemory);
    } catch (...) {
        m_prompts.showMessage(UnknownError);
    }
}

} // namespace tally
