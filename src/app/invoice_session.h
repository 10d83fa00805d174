#pragma once

#include "invoice/invoice_copy.h"
#include "invoice/invoice_form.h"
#include "storage/archive_list.h"

#include <QDate>
#include <QString>

#include <functional>

namespace tally {

class ArchiveLock;
class Prompts;
struct PrinterFont;

// What a session needs of the window beyond the invoice's fields.
class InvoiceScreen
{
public:
    virtual ~InvoiceScreen() = default;
    // Puts number into the number box without loading anything.
    virtual void showNumber(int number) = 0;
    // Ends a cell edit in progress, so that its text counts.
    virtual void commitEdits() = 0;
    // Brings the item lines back to the first one.
    virtual void scrollToTop() = 0;
};

// A date as the calendar writes it into the date box: "January 30, 2020".
QString CalendarDateText(const QDate &date);

// The life of the invoice on screen: which number it is, whether it came from the archive,
// what counts as unsaved work, and the rules of saving, leaving, showing, starting, opening
// and deleting invoices, with the questions they ask. It holds no widgets: the window routes
// its commands here and shows what the form holds.
class InvoiceSession
{
public:
    // configFolder ends with "/".
    InvoiceSession(InvoiceForm &form, InvoiceScreen &screen, Prompts &prompts, const QString &configFolder);

    QString configFolder() const { return m_configFolder; }
    QString archiveFile() const;
    // Every archived invoice for the list; a damaged archive raises an error naming it.
    std::vector<ArchiveEntry> listInvoices() const;
    // Whose invoice the screen holds; the number box shows another one only while a question
    // about leaving is open.
    int shownNumber() const { return m_shownNumber; }

    // Whether what Save would write differs from what loading the number shown would show.
    bool hasUnsavedWork();
    // Before the invoice on screen gives way to another: asks whether to save unsaved work.
    // False when the user cancels, or declines to replace an archived invoice.
    bool leave();
    // Saves the invoice on screen under its number; asks first when that would replace an
    // archived invoice the screen did not come from. False when the user declines.
    bool save();
    // Shows the invoice archived under number (or the fresh one), without asking anything.
    // A load that fails leaves the screen as it was.
    void show(int number);
    // The number box was changed to wanted: leaves the shown invoice, then shows that one.
    void changeNumber(int wanted);
    // The date box's editing ended: saves, but only work that is not saved yet.
    void editingDone();
    // Clear Invoice: empties most of the invoice; the screen no longer comes from the archive.
    void clear();
    // New Invoice: the next free number, dated today, after leaving the shown invoice. False
    // when the user stays or every number is in use.
    bool newInvoice(const QDate &today = QDate::currentDate());
    // New Invoice from This: like New Invoice, but the new invoice keeps everything of the one
    // on screen (customer and shipping blocks, items, taxes with their ticks, shipping, the
    // tax summary switch, the comment) except its date. It is unsaved work until saved.
    bool newInvoiceFromThis(const QDate &today = QDate::currentDate());
    // New Invoice for the customer of an archived invoice: its customer and shipping blocks
    // filled in from that invoice.
    bool newInvoiceFor(int customerInvoice, const QDate &today = QDate::currentDate());
    // Opens an archived invoice after leaving the shown one; false when the user stays.
    bool open(int number);
    // Deletes an archived invoice after asking; false when nothing was deleted. What
    // Payments.json records for it goes too, and the question says so when it holds payments.
    bool remove(int number);
    // Before a payment command: the invoice on screen must be what its number has stored.
    // Unsaved work gets the guard question; Discard shows the stored invoice again. False when
    // the user stays.
    bool leaveForPayments();
    // Whether the screen shows, unchanged, an invoice the archive holds under its number.
    bool shownIsArchived() const { return m_shownNumber != 0 && m_storedOrigin == m_shownNumber; }
    // Takes the archive's lock for a change of the files beside it; false when the user stops
    // waiting for another copy of the program.
    bool takeArchive(ArchiveLock &lock);

    // Start-up: restores the screen from the settings file. A damaged archive does not stop it:
    // the settings' state of the number they name is shown, and the archive's fault is reported
    // once, naming the file. False when the configuration folder does not exist.
    bool restoreLastState(PrinterFont &font, QString &printerName);
    // Closing: keeps the screen in the settings file, once the start-up has restored it.
    void keepLastState(const PrinterFont &font, const QString &selectedPrinter);

private:
    enum class Written { Done, Cancelled, NeedsReplaceQuestion };
    // Asks whether to save unsaved work; discard runs when the user throws it away. False when
    // the user cancels, or declines to replace an archived invoice.
    bool askToSave(const std::function<void()> &discard);
    // One read-modify-write of the archive under its lock; it asks nothing but whether to wait
    // for another copy that holds the archive.
    Written writeShownInvoice(int number, bool replaceAgreed);
    // The first change of the archive in a run keeps a copy of it as it was.
    void backUpOnce();
    // Takes what loading the number shown would show as the state without unsaved work.
    void takeBaselineFromArchive();
    void takeScreenAsBaseline();
    // What the questions about replacing or deleting number say of its payments; empty when
    // it has none, or Payments.json cannot be read.
    QString paymentsNote(int number, bool staying) const;
    // Loads number's archived invoice (or what showing a number never saved leaves) into a
    // copy of the screen, so that a load that fails changes nothing on it. Whether archived.
    bool loadOverScreen(int number, InvoiceCopy &loaded) const;
    QString settingsPath() const;

    InvoiceForm &m_form;
    InvoiceScreen &m_screen;
    Prompts &m_prompts;
    QString m_configFolder;

    int m_shownNumber = LowestInvoiceNumber;
    int m_storedOrigin = 0; // the number whose stored invoice the screen came from in this run
    InvoiceCopy m_baseline; // what loading m_shownNumber shows; the screen differs = unsaved work
    bool m_archiveBackedUp = false; // the first change of the archive in a run keeps a copy of it

    bool m_restoring = false; // the start-up restore is showing the settings' number
    QString m_restoreFailure; // why the archive could not be read while restoring
    bool m_settingsLoaded = false;
    bool m_settingsDamaged = false;
};

} // namespace tally
