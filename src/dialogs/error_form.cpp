/*
 * Builds a parentless window around one read-only text box and fills it with the collected errors.
 * Long lines are not wrapped but scroll sideways, so each error stays on its own line.
 */
#include "dialogs/error_form.h"

#include "dialogs/window_geometry.h"

#include <QPlainTextEdit>

namespace tally {

TErrorForm::TErrorForm(int width, int height, const QString &text) : QDialog(nullptr)
{
    setObjectName(QStringLiteral("ErrorForm"));
    setWindowTitle(QStringLiteral("Error List"));
    resize(width, height);
    CentreOnScreen(this);

    ErrorMemo = new QPlainTextEdit(this);
    ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    ErrorMemo->setAccessibleName(windowTitle());
    ErrorMemo->setReadOnly(true);
    ErrorMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ErrorMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AnchorAllSides(ErrorMemo, 5, 5, 5, 5);
    // Error lines end in CR LF; the box shows one line per error.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last line's ending would show as an empty line: "a\r\nb\r\n" becomes "a\nb", two lines.
    // One ending is removed, so further blank lines at the end remain.
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    ErrorMemo->setPlainText(shown);
}

} // namespace tally
