/*
 * Stands in for the dialogs: a prompt first appends a line to asked and then, if it needs an
 * answer, takes the front entry of its queue through take(). A test therefore fills the queues, in
 * the order the prompts will come, before running the code that asks. Afterwards it reads asked
 * and the fields that keep the latest call's arguments. Prompts that merely show something use no
 * queue.
 */
#include "support/scripted_prompts.h"

#include <QTest>

namespace tally::test {

namespace {

// An unexpected prompt fails the test and answers as a user closing the dialog would.
template<typename T> T take(std::deque<T> &queue, const char *what, T fallback)
{
    if (queue.empty()) {
        // qFail records the failure but by default returns here, so the caller still needs a value
        // to carry on with.
        QTest::qFail(qPrintable(QStringLiteral("unexpected prompt: %1").arg(QLatin1String(what))), __FILE__, __LINE__);
        return fallback;
    }
    // Moved out first, because pop_front destroys the element.
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

Answer ScriptedPrompts::askYesNoCancel(const QString &text)
{
    asked << QStringLiteral("ask: ") + text;
    return take(answers, "question", Answer::Cancel);
}

void ScriptedPrompts::showMessage(const QString &text)
{
    asked << QStringLiteral("message: ") + text;
}

void ScriptedPrompts::showErrorList(int width, int height, const QString &text)
{
    lastWidth = width;
    lastHeight = height;
    // The text goes in last, so a marker such as "%1" inside it is not taken for a place to fill.
    asked << QStringLiteral("errors %1x%2: %3").arg(width).arg(height).arg(text);
}

std::optional<QString> ScriptedPrompts::openPicture(const QString &startFolder, const QString &filter)
{
    lastPictureFolder = startFolder;
    lastPictureFilter = filter;
    asked << QStringLiteral("picture");
    const QString file = take(pictures, "picture dialog", QString());
    // Only a null string cancels; a queued "" is returned as a chosen file.
    if (file.isNull())
        return std::nullopt;
    return file;
}

std::optional<QDate> ScriptedPrompts::pickDate(const QDate &initial)
{
    lastInitialDate = initial;
    asked << QStringLiteral("calendar");
    // A queued nullopt is a cancelled calendar and passes; an empty queue gives the same result
    // but fails the test.
    return take(dates, "calendar dialog", std::optional<QDate>());
}

std::optional<QFont> ScriptedPrompts::pickFont(const QFont &initial)
{
    Q_UNUSED(initial);
    asked << QStringLiteral("font");
    return take(fonts, "font dialog", std::optional<QFont>());
}

Answer ScriptedPrompts::runTermsForm(const QString &termsText)
{
    Q_UNUSED(termsText);
    asked << QStringLiteral("terms");
    return take(termsAnswers, "terms window", Answer::Cancel);
}

void ScriptedPrompts::showTermsAgreed(const QString &termsText)
{
    Q_UNUSED(termsText);
    asked << QStringLiteral("agreed terms");
}

void ScriptedPrompts::showAbout(const QString &name, const QString &description, const QString &address,
                                const QString &url)
{
    // One arg() call with all four texts fills them in a single pass, so a "%2" within the name
    // stays as it is.
    asked << QStringLiteral("about: %1|%2|%3|%4").arg(name, description, address, url);
}

void ScriptedPrompts::showPreview(int width, int height, const std::vector<PageDrawing> &pages)
{
    lastWidth = width;
    lastHeight = height;
    lastPreviewPages = pages;
    asked << QStringLiteral("preview %1x%2: %3 pages").arg(width).arg(height).arg(pages.size());
}

SaveChoice ScriptedPrompts::askSaveDiscardCancel(const QString &text)
{
    asked << QStringLiteral("save/discard/cancel: ") + text;
    return take(saveChoices, "save/discard/cancel question", SaveChoice::Cancel);
}

bool ScriptedPrompts::askReplace(const QString &text)
{
    asked << QStringLiteral("replace/cancel: ") + text;
    // askYesNo draws on this queue too, so answers for both must be queued in the order the
    // questions are asked.
    return take(confirmations, "replace question", false);
}

bool ScriptedPrompts::askYesNo(const QString &text)
{
    asked << QStringLiteral("yes/no: ") + text;
    return take(confirmations, "yes/no question", false);
}

bool ScriptedPrompts::askRetry(const QString &text)
{
    asked << QStringLiteral("retry/cancel: ") + text;
    return take(retries, "retry question", false);
}

std::optional<QString> ScriptedPrompts::saveFile(const QString &title, const QString &suggestedPath,
                                                 const QString &filter)
{
    Q_UNUSED(filter);
    lastSaveTitle = title;
    lastSuggestedPath = suggestedPath;
    asked << QStringLiteral("save file: ") + title;
    // The null fallback makes an exhausted queue end as a cancelled dialog below.
    const QString path = take(savePaths, "save dialog", QString());
    if (path.isNull())
        return std::nullopt;
    return path;
}

} // namespace tally::test
