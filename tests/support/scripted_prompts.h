#pragma once

#include "dialogs/prompts.h"
#include "printing/page_drawing.h"

#include <QStringList>
#include <deque>

namespace tally::test {

// Answers every prompt from queues the test fills, and records what was asked, in order,
// as lines such as "ask: <text>", "message: <text>", "errors 596x512: <text>".
// A prompt whose queue is empty fails the test instead of blocking on a dialog.
class ScriptedPrompts : public Prompts
{
public:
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

    std::deque<Answer> answers; // askYesNoCancel
    std::deque<Answer> termsAnswers; // runTermsForm
    std::deque<QString> pictures; // openPicture; a null QString cancels
    std::deque<std::optional<QDate>> dates; // pickDate
    std::deque<std::optional<QFont>> fonts; // pickFont
    std::deque<SaveChoice> saveChoices; // askSaveDiscardCancel
    std::deque<bool> confirmations; // askReplace and askYesNo
    std::deque<bool> retries; // askRetry
    std::deque<QString> savePaths; // saveFile; a null QString cancels
    QString lastSaveTitle;
    QString lastSuggestedPath;

    QStringList asked;
    QDate lastInitialDate;
    QString lastPictureFolder;
    QString lastPictureFilter;
    std::vector<PageDrawing> lastPreviewPages;
    int lastWidth = 0;
    int lastHeight = 0;
};

} // namespace tally::test
