#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tally {

// The error list window: a collected error text in a read-only, scrollable box.
class TErrorForm : public QDialog
{
    Q_OBJECT
public:
    TErrorForm(int width, int height, const QString &text);

    QPlainTextEdit *ErrorMemo;
};

} // namespace tally
