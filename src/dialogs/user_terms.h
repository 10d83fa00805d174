#pragma once

#include "dialogs/prompts.h"
#include "invoice/answer.h"

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace tally {

// The terms of use shown before the first start and from the About menu; lines joined by CR LF.
QString TermsText();

// True when the user has accepted the terms, now or in an earlier run. The acceptance is kept
// as /User/AgreesToTerms in folder + fileName; folder ends with a path separator. An unreadable
// or invalid file is reported through prompts and left as it was. A failure to write the
// acceptance is not caught here.
bool CheckUserTerms(const QString &folder, const QString &fileName, const QString &termsText, Prompts &prompts);

// The acceptance window: "Agree" answers Yes, "Disagree" No, the close box Cancel.
class TUserTermsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUserTermsForm(const QString &termsText);

    // Shows the window modally and returns the user's answer.
    Answer runModal();
    Answer answer() const { return m_answer; }

    QPlainTextEdit *TermsMemo;
    QPushButton *AgreeBtn;
    QPushButton *DisagreeBtn;

private:
    void finish(Answer answer);

    Answer m_answer = Answer::Cancel;
};

// The accepted terms again, read-only, closed with the close box.
class TUserAgreedToForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUserAgreedToForm(const QString &termsText);

    QPlainTextEdit *TermsMemo;
};

} // namespace tally
