#include "app/qt_prompts.h"
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/error_form.h"
#include "dialogs/user_terms.h"
#include "printing/print_preview_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tally;

Q_DECLARE_METATYPE(tally::Answer)

namespace {

// Runs action on the modal window once it is open, as the user would act on it.
void WhenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

} // namespace

class QtPromptsTest : public QObject
{
    Q_OBJECT
private slots:
    void questionAnswers_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<Answer>("expected");
        QTest::addRow("Yes") << int(QMessageBox::Yes) << Answer::Yes;
        QTest::addRow("No") << int(QMessageBox::No) << Answer::No;
        QTest::addRow("Cancel") << int(QMessageBox::Cancel) << Answer::Cancel;
        QTest::addRow("Escape") << -1 << Answer::Cancel;
    }

    void questionAnswers()
    {
        QFETCH(int, button);
        QFETCH(Answer, expected);

        QtPrompts prompts(nullptr);
        QString shownText;
        QMessageBox::Icon icon = QMessageBox::Warning;
        WhenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            shownText = box->text();
            icon = box->icon();
            if (button < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(prompts.askYesNoCancel("Something has been edited. Do you wish to recalculate?"), expected);
        QCOMPARE(shownText, QString("Something has been edited. Do you wish to recalculate?"));
        QCOMPARE(icon, QMessageBox::NoIcon);
    }

    void messageShowsItsTextLiterally()
    {
        QtPrompts prompts(nullptr);
        const QString text = "Error in \"/home/<b>me</b>/User.json\"";
        QString shownText;
        Qt::TextFormat format = Qt::RichText;
        WhenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            shownText = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        prompts.showMessage(text);
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
    }

    void termsWindowAnswers()
    {
        QtPrompts prompts(nullptr);
        WhenModal([](QWidget *modal) {
            auto *form = qobject_cast<TUserTermsForm *>(modal);
            QVERIFY(form);
            QCOMPARE(form->TermsMemo->toPlainText(), QString("line 1\nline 2"));
            form->DisagreeBtn->click();
        });
        QCOMPARE(prompts.runTermsForm("line 1\r\nline 2"), Answer::No);
    }

    void calendarGivesTheChosenDate()
    {
        QtPrompts prompts(nullptr);
        QDate opened;
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TCalendarDialog *>(modal);
            QVERIFY(dialog);
            opened = dialog->Calendar->selectedDate();
            dialog->Calendar->setSelectedDate(QDate(2021, 3, 4));
            dialog->OKBtn->click();
        });
        QCOMPARE(prompts.pickDate(QDate(2020, 1, 30)), std::optional<QDate>(QDate(2021, 3, 4)));
        QCOMPARE(opened, QDate(2020, 1, 30));

        WhenModal([](QWidget *modal) {
            auto *dialog = qobject_cast<TCalendarDialog *>(modal);
            QVERIFY(dialog);
            dialog->Calendar->setSelectedDate(QDate(2021, 3, 4));
            dialog->CancelBtn->click();
        });
        QCOMPARE(prompts.pickDate(QDate(2020, 1, 30)), std::optional<QDate>());
    }

    void windowsGetTheirSizeAndContent()
    {
        QtPrompts prompts(nullptr);
        QSize errorSize;
        WhenModal([&](QWidget *modal) {
            auto *form = qobject_cast<TErrorForm *>(modal);
            QVERIFY(form);
            errorSize = form->size();
            form->close();
        });
        prompts.showErrorList(596, 512, "Error in Shipping.\r\n");
        QCOMPARE(errorSize, QSize(596, 512));

        const std::vector<QImage> pages(2, QImage(100, 140, QImage::Format_RGB32));
        QSize previewSize;
        WhenModal([&](QWidget *modal) {
            auto *form = qobject_cast<TPrintPreviewForm *>(modal);
            QVERIFY(form);
            previewSize = form->size();
            QCOMPARE(form->Pages->size(), size_t(2));
            form->close();
        });
        prompts.showPreview(596, 512, pages);
        QCOMPARE(previewSize, QSize(596, 512));

        QString aboutName;
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TAboutDialog *>(modal);
            QVERIFY(dialog);
            aboutName = dialog->NameLabel->text();
            dialog->OKBtn->click();
        });
        prompts.showAbout("Tallyvane", "Text", "tallyvane.example", "https://tallyvane.example/");
        QCOMPARE(aboutName, QString("Tallyvane"));
    }
};

TV_TEST_MAIN(QtPromptsTest)
#include "tst_qt_prompts.moc"
