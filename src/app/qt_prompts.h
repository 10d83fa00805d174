#pragma once

#include "dialogs/prompts.h"

#include <QPointer>

class QWidget;

namespace tally {

// The prompts of the running program: real Qt dialogs over the given window.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent);
    // The window the questions and messages belong to, once it exists: the window manager
    // then places them over it instead of anywhere on the screen.
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    Answer askYesNoCancel(const QString &text) override;
    void showMessage(const QString &text) override;
    void showErrorList(int width, int height, const QString &text) override;
    std::optional<QString> openPicture(const QString &startFolder, const QString &filter) override;
    std::optional<QDate> pickDate(const QDate &initial) override;
    std::optional<QFont> pickFont(const QFont &initial) override;
    Answer runTermsForm(const QString &termsText) override;
    void showTermsAgreed(const QString &termsText) override;
    void showAbout(const QString &name, const QString &description, const QString &address,
                   const QString &url) override;
    void showPreview(int width, int height, const std::vector<PageDrawing> &pages) override;
    SaveChoice askSaveDiscardCancel(const QString &text) override;
    bool askReplace(const QString &text) override;
    bool askYesNo(const QString &text) override;
    bool askRetry(const QString &text) override;
    std::optional<QString> saveFile(const QString &title, const QString &suggestedPath, const QString &filter) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tally
