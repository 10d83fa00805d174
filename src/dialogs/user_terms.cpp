/*
 * Asks the user to accept the terms of use and remembers the acceptance in a JSON settings file.
 * CheckUserTerms looks for a stored acceptance first and shows the terms through Prompts only when
 * there is none. The two windows show the same kind of read-only memo: one with Agree and Disagree
 * buttons, the other for reading alone. Any answer but Yes counts as not accepted.
 */
#include "dialogs/user_terms.h"

#include "dialogs/window_geometry.h"
#include "storage/json_config.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <memory>

namespace tally {

namespace {

const QString AgreesToTermsPath = QStringLiteral("/User/AgreesToTerms");

QPlainTextEdit *MakeTermsMemo(QWidget *window, const QString &termsText)
{
    auto *memo = new QPlainTextEdit(window);
    memo->setObjectName(QStringLiteral("TermsMemo"));
    // Named as the About menu's item that shows it.
    memo->setAccessibleName(QStringLiteral("Terms of use"));
    // Must come before the interaction flags, since setReadOnly sets flags of its own and would
    // undo them.
    memo->setReadOnly(true);
    // Read-only, yet the keyboard can still scroll and select, and Tab leaves the box.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setTabChangesFocus(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QString shown = termsText;
    // TermsText joins its lines with CR LF; the memo gets plain LF, on a copy, so the caller's
    // text is unchanged.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo->setPlainText(shown);
    return memo;
}

} // namespace

QString TermsText()
{
    const QStringList lines {
        QStringLiteral("By selecting \"Agree\" you understand and argee to the following terms and conditions:"),
        QStringLiteral("You must double check all calculations produced by this program."),
        QStringLiteral("Values produced by this program may be rounded."),
        QStringLiteral(
            "The maker and reseller of this program accepts no responsibility for errors produced by this program."),
        QStringLiteral("It is understood that this software program is provided as is with no warranty."),
        QStringLiteral("The maker and reseller of this program is not liable for any damages, or any loss of revenue, "
                       "profits, or data, in connection with the use of this software program."),
        QStringLiteral("You may not copy or reproduce and distibute any part of this software program."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

// Takes one of two paths: an existing file is read and may already hold the acceptance, while a
// missing one is created only after the user agrees.
bool CheckUserTerms(const QString &folder, const QString &fileName, const QString &termsText, Prompts &prompts)
{
    const QString path = folder + fileName;
    bool result = false;

    if (QFileInfo::exists(path)) {
        // Declared outside the try block so that Flush can still be called on it after the
        // handler.
        std::unique_ptr<TJSONConfig> store;
        try {
            store = std::make_unique<TJSONConfig>();
            store->setFilename(path);
            store->setFormatted(true);
            // A missing entry reads as false, so a file that holds other settings but no
            // acceptance leads to the question.
            if (store->ReadBoolean(AgreesToTermsPath, false)) {
                result = true;
            } else if (prompts.runTermsForm(termsText) == Answer::Yes) {
                store->WriteBoolean(AgreesToTermsPath, true);
                result = true;
            }
        } catch (const std::exception &) {
            prompts.showMessage(QStringLiteral("Error in \"") + path + QStringLiteral("\""));
            // Returns before Flush, and the terms count as not accepted for this start.
            return false;
        }
        // Outside the guard: a failure to save the acceptance goes to the caller.
        store->Flush();
        return result;
    }

    // Refusing here leaves nothing behind, neither a folder nor a file, so the question comes
    // again next time.
    if (prompts.runTermsForm(termsText) != Answer::Yes)
        return false;
    // The data folder above ours may be missing for a user who never ran a desktop session.
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    TJSONConfig store;
    store.setFilename(path);
    store.setFormatted(true);
    store.WriteBoolean(AgreesToTermsPath, true);
    store.Flush();
    return true;
}

// Lays the controls out by hand for a 300 by 400 window: the memo is 290 by 360, and the buttons
// are 140 wide at x 5 and x 155, with a gap of 10. Each AnchorEdges call must follow its
// setGeometry, because it records the gaps to the window's edges at that moment.
TUserTermsForm::TUserTermsForm(const QString &termsText) : QDialog(nullptr)
{
    setObjectName(QStringLiteral("UserTermsForm"));
    setWindowTitle(QStringLiteral("User Terms and Conditions"));
    resize(300, 400);
    // Comes after resize, as centring uses the window's current size.
    CentreOnScreen(this);
    const double w = width();
    const int h = height();

    TermsMemo = MakeTermsMemo(this, termsText);
    TermsMemo->setGeometry(5, 5, width() - 10, h - 40);
    AnchorEdges(TermsMemo, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    const int buttonWidth = static_cast<int>(w * 0.5 - 10);
    AgreeBtn = new QPushButton(QStringLiteral("Agree"), this);
    AgreeBtn->setObjectName(QStringLiteral("AgreeBtn"));
    AgreeBtn->setGeometry(5, h - 30, buttonWidth, 25);
    AnchorEdges(AgreeBtn, Qt::LeftEdge | Qt::BottomEdge);
    connect(AgreeBtn, &QPushButton::clicked, this, [this] { finish(Answer::Yes); });

    DisagreeBtn = new QPushButton(QStringLiteral("Disagree"), this);
    DisagreeBtn->setObjectName(QStringLiteral("DisagreeBtn"));
    DisagreeBtn->setGeometry(static_cast<int>(w * 0.5 + 5), h - 30, buttonWidth, 25);
    // Held to the right edge, it moves with it and keeps its width: in a window 400 wide it stands
    // at x 255.
    AnchorEdges(DisagreeBtn, Qt::RightEdge | Qt::BottomEdge);
    connect(DisagreeBtn, &QPushButton::clicked, this, [this] { finish(Answer::No); });

    setTabOrder(TermsMemo, AgreeBtn);
    setTabOrder(AgreeBtn, DisagreeBtn);
}

Answer TUserTermsForm::runModal()
{
    // Closing the window or pressing Escape never reaches finish, so Cancel must be in place
    // beforehand; this also clears the answer of an earlier run.
    m_answer = Answer::Cancel;
    exec();
    // The result of exec cannot tell Disagree from the close box, as both are Rejected, so
    // m_answer is returned instead.
    return m_answer;
}

void TUserTermsForm::finish(Answer answer)
{
    m_answer = answer;
    done(answer == Answer::Yes ? QDialog::Accepted : QDialog::Rejected);
}

TUserAgreedToForm::TUserAgreedToForm(const QString &termsText) : QDialog(nullptr)
{
    setObjectName(QStringLiteral("UserAgreedToForm"));
    setWindowTitle(QStringLiteral("You Agreed To:"));
    resize(300, 400);
    CentreOnScreen(this);

    TermsMemo = MakeTermsMemo(this, termsText);
    // Places the memo at once, 290 by 390 here, and again whenever the window is resized.
    AnchorAllSides(TermsMemo, 5, 5, 5, 5);
}

} // namespace tally
