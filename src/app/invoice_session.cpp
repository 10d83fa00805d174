#include "app/invoice_session.h"

#include "books/payment_book.h"

#include "dialogs/prompts.h"
#include "invoice/money_text.h"
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "storage/archive_lock.h"
#include "storage/archive_removal.h"
#include "storage/backups.h"
#include "storage/json_config.h"
#include "storage/settings.h"
#include "storage/store_error.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <optional>

namespace tally {

namespace {

const QString EveryNumberInUse = QStringLiteral("Every invoice number from 1 to 100000 is in use.");

// An empty shipping charge, "0" or "$0.00".
bool ReadsAsZero(const QString &shipping)
{
    double value = 0;
    return shipping.isEmpty() || (ReadNumber(StripDollar(shipping), value) && value == 0);
}

} // namespace

QString CalendarDateText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("MMMM d, yyyy"));
}

InvoiceSession::InvoiceSession(InvoiceForm &form, InvoiceScreen &screen, Prompts &prompts, const QString &configFolder)
    : m_form(form), m_screen(screen), m_prompts(prompts), m_configFolder(configFolder)
{
    m_shownNumber = m_form.invoiceNumber();
    takeScreenAsBaseline();
}

QString InvoiceSession::archiveFile() const
{
    return m_configFolder + QStringLiteral("Projects.json");
}

QString InvoiceSession::settingsPath() const
{
    return m_configFolder + QStringLiteral("Settings.json");
}

std::vector<ArchiveEntry> InvoiceSession::listInvoices() const
{
    return OnFile(archiveFile(), [this] { return ListArchive(archiveFile()); });
}

bool InvoiceSession::hasUnsavedWork()
{
    m_screen.commitEdits();
    return !SameSavedInvoice(m_form, m_baseline);
}

bool InvoiceSession::leave()
{
    return askToSave([] {});
}

bool InvoiceSession::askToSave(const std::function<void()> &discard)
{
    if (!hasUnsavedWork())
        return true;
    switch (m_prompts.askSaveDiscardCancel(QStringLiteral("Save changes to invoice %1?").arg(m_shownNumber))) {
    case SaveChoice::Save:
        return save();
    case SaveChoice::Discard:
        discard();
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

bool InvoiceSession::save()
{
    m_screen.commitEdits();
    const QString file = archiveFile();
    const int number = m_form.invoiceNumber();
    bool replaceAgreed = false;
    for (;;) {
        const Written written = OnFile(file, [&] { return writeShownInvoice(number, replaceAgreed); });
        if (written == Written::Done)
            break;
        if (written == Written::Cancelled)
            return false;
        // Asked with the archive let go, so another copy is never kept waiting on a question;
        // the write then reads the archive again.
        if (!m_prompts.askReplace(QStringLiteral("Invoice %1 is already saved. Replace it?").arg(number)
                                  + paymentsNote(number, true)))
            return false;
        replaceAgreed = true;
    }
    m_storedOrigin = number;
    takeScreenAsBaseline();
    return true;
}

InvoiceSession::Written InvoiceSession::writeShownInvoice(int number, bool replaceAgreed)
{
    ArchiveLock lock(m_configFolder);
    if (!takeArchive(lock))
        return Written::Cancelled;
    // Loaded only now, under the lock, so that what another copy saved meanwhile stays.
    const QString file = archiveFile();
    TJSONConfig archive;
    archive.setFilename(file);
    if (!replaceAgreed && m_storedOrigin != number && archive.HasObject(QString::number(number)))
        return Written::NeedsReplaceQuestion;
    backUpOnce();
    SaveInvoice(archive, m_form);
    return Written::Done;
}

bool InvoiceSession::takeArchive(ArchiveLock &lock)
{
    // Without the folder there is nothing to share, and the write fails with its own message.
    if (!QFileInfo(m_configFolder).isDir())
        return true;
    try {
        return lock.acquire([this](const QString &holder) {
            return m_prompts.askRetry(
                QStringLiteral("Projects.json is in use by another copy of Tallyvane (%1). Try again?").arg(holder));
        });
    } catch (const StoreError &) {
        // A folder that takes no new file (a full disk, no rights) takes no new archive either:
        // the write that follows fails with the archive's own message.
        return true;
    }
}

void InvoiceSession::backUpOnce()
{
    if (m_archiveBackedUp || !QFileInfo::exists(archiveFile()))
        return;
    BackUpArchive(m_configFolder);
    m_archiveBackedUp = true;
}

void InvoiceSession::show(int number)
{
    m_screen.showNumber(number);
    InvoiceCopy loaded;
    bool archived = false;
    try {
        archived = loadOverScreen(number, loaded);
    } catch (const StoreError &error) {
        if (!m_restoring) {
            m_screen.showNumber(m_shownNumber);
            throw;
        }
        // The restore goes on with the settings' state of this number; the fault is told once
        // it is done.
        m_restoreFailure = error.message();
        m_shownNumber = number;
        m_storedOrigin = 0;
        return;
    }
    CopyInvoice(loaded, m_form);
    m_shownNumber = number;
    m_storedOrigin = archived ? number : 0;
    takeScreenAsBaseline();
    // A loaded invoice starts at its first line, wherever the last one was scrolled to.
    m_screen.scrollToTop();
}

void InvoiceSession::changeNumber(int wanted)
{
    if (wanted == m_shownNumber)
        return;
    // While the question is open, and when it is cancelled, the box shows the number of the
    // invoice on screen, which is the one a save writes.
    m_screen.showNumber(m_shownNumber);
    if (leave())
        show(wanted);
}

void InvoiceSession::editingDone()
{
    // Browsing through the date box of an untouched number stores nothing.
    if (hasUnsavedWork())
        save();
}

void InvoiceSession::clear()
{
    m_screen.commitEdits();
    m_form.setCustomerInfo(QString());
    m_form.setShippingInfo(QString());
    m_form.setDateText(QString());
    m_form.setShippingText(QString());
    GridModel &totals = m_form.totalGrid();
    for (int row = 0; row < totals.gridRowCount(); ++row)
        totals.setCell(TotalValueCol, row, QString());
    ClearTaxChecks(m_form.taxGrid());
    GridModel &items = m_form.itemsGrid();
    items.setGridRowCount(items.fixedRows());
    items.setGridRowCount(ItemGridRows);
    // What is on screen now no longer comes from the stored invoice: saving it over that
    // one asks first.
    m_storedOrigin = 0;
}

bool InvoiceSession::newInvoice(const QDate &today)
{
    if (!leave())
        return false;
    const int number = NextFreeNumber(OnFile(archiveFile(), [this] { return ArchivedNumbers(archiveFile()); }));
    if (number == 0) {
        m_prompts.showMessage(EveryNumberInUse);
        return false;
    }
    m_screen.showNumber(number);
    clear();
    m_form.setDateText(CalendarDateText(today));
    m_screen.scrollToTop();
    // A new invoice left as it came is no unsaved work: nothing is stored until the user saves.
    m_shownNumber = number;
    m_storedOrigin = 0;
    takeScreenAsBaseline();
    return true;
}

bool InvoiceSession::newInvoiceFromThis(const QDate &today)
{
    m_screen.commitEdits();
    InvoiceCopy source;
    CopyInvoice(m_form, source);
    if (!newInvoice(today))
        return false;
    const QString date = m_form.dateText();
    CopyInvoice(source, m_form);
    m_form.setDateText(date);
    // Unlike a fresh invoice, the copy is work: leaving it unsaved asks first.
    takeBaselineFromArchive();
    return true;
}

bool InvoiceSession::newInvoiceFor(int customerInvoice, const QDate &today)
{
    InvoiceCopy customer;
    customer.setInvoiceNumber(customerInvoice);
    OnFile(archiveFile(), [&] { return LoadInvoice(archiveFile(), customer); });
    if (!newInvoice(today))
        return false;
    m_form.setCustomerInfo(customer.customerInfo());
    m_form.setShippingInfo(customer.shippingInfo());
    // Like a fresh invoice, blocks taken from the archive are no work to lose.
    takeScreenAsBaseline();
    return true;
}

bool InvoiceSession::open(int number)
{
    if (!leave())
        return false;
    show(number);
    return true;
}

bool InvoiceSession::remove(int number)
{
    if (!m_prompts.askYesNo(QStringLiteral("Delete invoice %1 from the archive?").arg(number)
                            + paymentsNote(number, false)))
        return false;
    const QString file = archiveFile();
    const QString paymentsFile = PaymentsFile(m_configFolder);
    ArchiveLock lock(m_configFolder);
    const bool deleted = OnFile(file, [&] {
        if (!takeArchive(lock))
            return false;
        backUpOnce();
        return DeleteInvoice(file, number,
                             [&](std::string_view invoice) { BackUpDeletedInvoice(m_configFolder, number, invoice); });
    });
    // Its payments go with it, still under the lock. A Payments.json that cannot be read stays
    // as it is: the archive's work does not wait for it to be mended.
    if (deleted && QFileInfo::exists(paymentsFile)) {
        std::optional<PaymentsStore> payments;
        try {
            payments.emplace(paymentsFile);
        } catch (const StoreError &) {
        }
        if (payments && payments->hasRecord(number)) {
            BackUpPayments(m_configFolder);
            payments->remove(number);
            payments->flush();
        }
    }
    // The invoice on screen stays, now as unsaved work: what loading its number shows has changed.
    if (deleted && number == m_shownNumber)
        takeBaselineFromArchive();
    return deleted;
}

bool InvoiceSession::restoreLastState(PrinterFont &font, QString &printerName)
{
    m_restoring = true;
    m_restoreFailure.clear();
    const QString settingsFile = settingsPath();
    bool restored = false;
    try {
        restored = OnFile(settingsFile, [&] { return RestoreLastState(m_configFolder, m_form, font, printerName); });
    } catch (const StoreError &) {
        m_restoring = false;
        m_settingsDamaged = true;
        throw;
    }
    m_restoring = false;
    m_settingsLoaded = true;
    // The restored state is unsaved work where it differs from the archive.
    m_shownNumber = m_form.invoiceNumber();
    if (!m_restoreFailure.isEmpty()) {
        takeScreenAsBaseline();
        m_prompts.showMessage(m_restoreFailure);
        return restored;
    }
    try {
        takeBaselineFromArchive();
    } catch (const StoreError &error) {
        // Reported once; until the archive is mended the restored state stands as it is.
        takeScreenAsBaseline();
        m_prompts.showMessage(error.message());
    }
    return restored;
}

void InvoiceSession::keepLastState(const PrinterFont &font, const QString &selectedPrinter)
{
    m_screen.commitEdits();
    const QString settingsFile = settingsPath();
    // Until the stored settings were loaded the window holds its design content; writing
    // that would replace what the user kept.
    if (m_settingsLoaded)
        OnFile(settingsFile, [&] { SaveSettings(m_configFolder, m_form, font, selectedPrinter); });
    else if (m_settingsDamaged)
        OnFile(settingsFile, [&] { CheckSettingsFile(m_configFolder); }); // says again what is wrong, until mended
}

void InvoiceSession::takeBaselineFromArchive()
{
    InvoiceCopy loaded;
    const bool archived = loadOverScreen(m_shownNumber, loaded);
    if (!archived) {
        // A fresh screen shows a zero shipping charge and the tax summary ticked where loading
        // a number never saved shows neither; they are no work to lose.
        if (ReadsAsZero(m_form.shippingText()))
            loaded.setShippingText(m_form.shippingText());
        loaded.setShowTaxSummary(m_form.showTaxSummary());
    }
    m_storedOrigin = archived && SameSavedInvoice(m_form, loaded) ? m_shownNumber : 0;
    CopyInvoice(loaded, m_baseline);
}

bool InvoiceSession::loadOverScreen(int number, InvoiceCopy &loaded) const
{
    CopyInvoice(m_form, loaded);
    loaded.setInvoiceNumber(number);
    return OnFile(archiveFile(), [&] { return LoadInvoice(archiveFile(), loaded); });
}

bool InvoiceSession::leaveForPayments()
{
    m_screen.commitEdits();
    return askToSave([this] { show(m_shownNumber); });
}

QString InvoiceSession::paymentsNote(int number, bool staying) const
{
    PaymentRecord record;
    try {
        record = PaymentsStore(PaymentsFile(m_configFolder)).record(number);
    } catch (const StoreError &) {
        return QString();
    }
    if (record.payments.empty())
        return QString();
    QStringList named;
    for (const Payment &payment : record.payments)
        named.append(QStringLiteral("%1 on %2").arg(payment.amount, payment.date));
    const QString list = named.join(QStringLiteral(", "));
    if (staying)
        return QStringLiteral("\r\n\r\nIts payments (%1: %2) stay with number %3.")
            .arg(DescribePayments(record), list)
            .arg(number);
    return QStringLiteral("\r\n\r\nIts payments (%1: %2) are deleted with it.").arg(DescribePayments(record), list);
}

void InvoiceSession::takeScreenAsBaseline()
{
    CopyInvoice(m_form, m_baseline);
}

} // namespace tally
