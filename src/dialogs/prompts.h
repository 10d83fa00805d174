#pragma once

#include "invoice/answer.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace tally {

struct PageDrawing;

enum class SaveChoice { Save, Discard, Cancel };

// Every question, message and dialog of the program goes through this one interface:
// the window holds the real one, tests install a scripted one that answers in order.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // Message box with no icon and the buttons Yes, No and Cancel.
    virtual Answer askYesNoCancel(const QString &text) = 0;
    // Message box with an OK button.
    virtual void showMessage(const QString &text) = 0;
    // The error list window, width × height, modal.
    virtual void showErrorList(int width, int height, const QString &text) = 0;
    // The picture dialog; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> openPicture(const QString &startFolder, const QString &filter) = 0;
    // The calendar dialog opening on the given date; the chosen date, or nothing when cancelled.
    virtual std::optional<QDate> pickDate(const QDate &initial) = 0;
    // The font dialog; the chosen font, or nothing when cancelled.
    virtual std::optional<QFont> pickFont(const QFont &initial) = 0;
    // The terms window: Yes for Agree, No for Disagree, Cancel for the close box.
    virtual Answer runTermsForm(const QString &termsText) = 0;
    // The read-only terms window.
    virtual void showTermsAgreed(const QString &termsText) = 0;
    virtual void showAbout(const QString &name, const QString &description, const QString &address, const QString &url)
        = 0;
    // The print preview window, width × height, modal, starting at page 1. The pages are laid
    // out, not painted: the window paints the one on show at the size it shows it.
    virtual void showPreview(int width, int height, const std::vector<PageDrawing> &pages) = 0;

    // Guards typed work: Save (the default), Discard or Cancel.
    virtual SaveChoice askSaveDiscardCancel(const QString &text) = 0;
    // Replace or Cancel (the default); true for Replace.
    virtual bool askReplace(const QString &text) = 0;
    // Yes or No (the default); true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // Retry (the default) or Cancel; true for Retry.
    virtual bool askRetry(const QString &text) = 0;
    // A save-file dialog titled title, opening on suggestedPath, that asks before replacing a
    // file; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const QString &title, const QString &suggestedPath, const QString &filter)
        = 0;
};

} // namespace tally
