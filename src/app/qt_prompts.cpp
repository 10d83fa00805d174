/*
 * Implements the program's questions, messages and file, font and date choices with Qt dialogs.
 * Callers get plain results: button codes become Answer, SaveChoice or bool, and a cancelled file
 * or font choice becomes std::nullopt. Each message box names its default and escape buttons where
 * it has more than one, so Enter and Escape have a known effect. The boxes and file dialogs open
 * over m_parent.
 */
#include "app/qt_prompts.h"

#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/error_form.h"
#include "dialogs/user_terms.h"
#include "printing/print_preview_form.h"
#include "storage/kept_logo.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tally {

namespace {

// The longest side of the picture dialog's preview, in pixels.
constexpr int PicturePreviewSide = 160;

} // namespace

QtPrompts::QtPrompts(QWidget *parent) : m_parent(parent) { }

Answer QtPrompts::askYesNoCancel(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box counts as Escape, so it arrives as Cancel and falls into the default case
    // below.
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
    QFileDialog dialog(m_parent, QString(), startFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The desktop's own dialog has no place for a preview.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // If the dialog's layout is not a grid, the cast gives null and the dialog simply works
    // without a preview.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *preview = new QLabel(&dialog);
        preview->setObjectName(QStringLiteral("PicturePreview"));
        // The label is 168 pixels square, leaving a little room around a 160-pixel picture for the
        // frame.
        preview->setFixedSize(PicturePreviewSide + 8, PicturePreviewSide + 8);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        // Columns count from 0, so columnCount() is the first free one: with three columns in use,
        // the preview goes into column 3, to the right of the rest.
        grid->addWidget(preview, 1, grid->columnCount(), Qt::AlignTop);
        // The preview reads the file by the very rule that keeping it as the logo applies, so
        // a file without a preview is one that would be refused.
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
            const QImage picture = PicturePreview(path, PicturePreviewSide);
            // A null picture clears the label; otherwise the preview of the file selected before
            // would stay beside the new one.
            preview->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
        });
    }
    // The check for an empty selection is what makes constFirst() valid below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QDate> QtPrompts::pickDate(const QDate &initial)
{
    return PickDate(m_parent, initial);
}

std::optional<QFont> QtPrompts::pickFont(const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, m_parent);
    // getFont() returns the initial font on cancel, so only ok tells a cancelled dialog from
    // choosing the same font again.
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

void QtPrompts::showPreview(int width, int height, const std::vector<PageDrawing> &pages)
{
    TPrintPreviewForm form(width, height, pages);
    form.exec();
}

SaveChoice QtPrompts::askSaveDiscardCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    // The default format lets Qt guess whether a text is markup; plain text shows it exactly as
    // given.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Escape and closing the box end here too, so work is discarded only when the user presses
    // Discard.
    default:
        return SaveChoice::Cancel;
    }
}

bool QtPrompts::askReplace(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::Cancel, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    // Cancel is both the default and the escape button, so a hasty Enter or Escape replaces
    // nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Replace is a custom button without a standard code, so the result is found by comparing the
    // clicked button rather than the value of exec().
    return box.clickedButton() == replace;
}

bool QtPrompts::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    // No answers both Enter and Escape; true takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::askRetry(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Retry | QMessageBox::Cancel, m_parent);
    box.setTextFormat(Qt::PlainText);
    // Unlike the questions above that default to refusing, Enter tries again here, while Escape
    // gives up and returns false.
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Retry;
}

std::optional<QString> QtPrompts::saveFile(const QString &title, const QString &suggestedPath, const QString &filter)
{
    // QFileDialog asks before replacing an existing file unless told not to.
    const QString file = QFileDialog::getSaveFileName(m_parent, title, suggestedPath, filter);
    // An empty name is how Qt reports a cancelled dialog.
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace tally
