#include "app/qt_prompts.h"

#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/error_form.h"
#include "dialogs/user_terms.h"
#include "printing/print_preview_form.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tally {

QtPrompts::QtPrompts(QWidget *parent) : m_parent(parent) { }

Answer QtPrompts::askYesNoCancel(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void QtPrompts::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
    // Messages quote file paths and error texts: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtPrompts::showErrorList(int width, int height, const QString &text)
{
    TErrorForm form(width, height, text);
    form.exec();
}

std::optional<QString> QtPrompts::openPicture(const QString &startFolder, const QString &filter)
{
    const QString file = QFileDialog::getOpenFileName(m_parent, QString(), startFolder, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

std::optional<QDate> QtPrompts::pickDate(const QDate &initial)
{
    return PickDate(m_parent, initial);
}

std::optional<QFont> QtPrompts::pickFont(const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, m_parent);
    if (!ok)
        return std::nullopt;
    return font;
}

Answer QtPrompts::runTermsForm(const QString &termsText)
{
    TUserTermsForm form(termsText);
    return form.runModal();
}

void QtPrompts::showTermsAgreed(const QString &termsText)
{
    TUserAgreedToForm form(termsText);
    form.exec();
}

void QtPrompts::showAbout(const QString &name, const QString &description, const QString &address, const QString &url)
{
    TAboutDialog dialog(name, description, address, url);
    dialog.exec();
}

void QtPrompts::showPreview(int width, int height, const std::vector<QImage> &pages)
{
    TPrintPreviewForm form(width, height, &pages);
    form.exec();
}

SaveChoice QtPrompts::askSaveDiscardCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool QtPrompts::askReplace(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::Cancel, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

bool QtPrompts::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::saveFile(const QString &title, const QString &suggestedPath, const QString &filter)
{
    // QFileDialog asks before replacing an existing file unless told not to.
    const QString file = QFileDialog::getSaveFileName(m_parent, title, suggestedPath, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace tally
