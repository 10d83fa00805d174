/*
 * Drives the real dialogs behind QtPrompts and checks what a call returns or shows. A prompt call
 * does not return while its window is open, so a case first arms WhenModal with the user's
 * actions, then makes the call and compares afterwards. The action runs inside the window's event
 * loop, copies what it sees into locals captured by reference, and closes the window so that the
 * call can return. One arming serves one window, so it is repeated before each further call.
 */
#include "app/qt_prompts.h"
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/error_form.h"
#include "dialogs/user_terms.h"
#include "printing/print_preview_form.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tally;

// Makes Answer storable in a QVariant, which the expected column and its QFETCH rely on.
Q_DECLARE_METATYPE(tally::Answer)

namespace {

// Runs action on the modal window once it is open, as the user would act on it.
void WhenModal(std::function<void(QWidget *)> action)
{
    // Call this before the prompt: the prompt holds up the test, and the timer then fires from the
    // window's event loop. The action is captured by value because this function has returned by
    // then.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the action runs, since an action may process events itself, as the
        // picture dialog's waits do, and would otherwise be started again on the same window.
        timer->stop();
        // Deleted later because the timer is still emitting the signal that runs this code, and no
        // parent owns it.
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
        // A standard button to click, or -1 for the Escape key, which must count as Cancel and not
        // as No.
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
        // Starts as something other than the expected NoIcon, so the comparison passes only if the
        // box's icon was read.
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

    void messagesBelongToTheWindow()
    {
        QWidget window;
        QtPrompts prompts(nullptr);
        // Set after construction without a parent, so the box must take the window known at the
        // time of the call.
        prompts.setParentWindow(&window);
        QWidget *parent = nullptr;
        WhenModal([&](QWidget *modal) {
            parent = modal->parentWidget();
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        });
        prompts.showMessage("Saved.");
        QCOMPARE(parent, &window);
    }

    void messageShowsItsTextLiterally()
    {
        QtPrompts prompts(nullptr);
        // A rich text box would take the tags in this path as formatting and hide them; plain text
        // shows the path as it is.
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
            // Read before the date is changed, to show that the calendar opens on the date passed
            // in.
            opened = dialog->Calendar->selectedDate();
            dialog->Calendar->setSelectedDate(QDate(2021, 3, 4));
            dialog->OKBtn->click();
        });
        QCOMPARE(prompts.pickDate(QDate(2020, 1, 30)), std::optional<QDate>(QDate(2021, 3, 4)));
        QCOMPARE(opened, QDate(2020, 1, 30));

        WhenModal([](QWidget *modal) {
            auto *dialog = qobject_cast<TCalendarDialog *>(modal);
            QVERIFY(dialog);
            // The same choice as before, but cancelled: the result is empty, neither the new date
            // nor the one passed in.
            dialog->Calendar->setSelectedDate(QDate(2021, 3, 4));
            dialog->CancelBtn->click();
        });
        QCOMPARE(prompts.pickDate(QDate(2020, 1, 30)), std::optional<QDate>());
    }

    // The picture dialog previews a file by the rule that keeping it as the logo applies: a
    // picture shows, scaled to the preview; a file that would be refused shows nothing.
    void pictureDialogPreviewsTheChosenFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Twice as wide as high, so the preview shows whether proportions are kept: 400x200 times
        // 0.4 is the expected 160x80.
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString logo = dir.filePath("logo.png");
        const QString mislabelled = dir.filePath("photo.jpg");
        QVERIFY(picture.save(logo, "PNG"));
        // PNG data under a .jpg name makes the file that must be refused.
        QVERIFY(picture.save(mislabelled, "PNG"));

        QtPrompts prompts(nullptr);
        QImage previewed;
        bool mislabelledShowsNothing = false;
        bool native = true;
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            // The list view and file model looked up below belong to Qt's own dialog; a native one
            // would not offer them to findChild.
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            auto *preview = dialog->findChild<QLabel *>("PicturePreview");
            auto *list = dialog->findChild<QListView *>("listView");
            auto *files = list ? qobject_cast<QFileSystemModel *>(list->model()) : nullptr;
            // Clicks a file in the list, as the user does, once the folder has been read.
            const auto click = [&](const QString &path) {
                QModelIndex index;
                // QFileSystemModel reads folders in the background, so the entry may be missing or
                // not yet laid out at first; the click needs a rectangle with an area.
                const bool listed = QTest::qWaitFor([&] {
                    index = files->index(path);
                    return index.isValid() && !list->visualRect(index).isEmpty();
                });
                if (listed)
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            };
            if (preview && files) {
                click(logo);
                if (QTest::qWaitFor([preview] { return !preview->pixmap().isNull(); }))
                    previewed = preview->pixmap().toImage();
                click(mislabelled);
                // The logo was to be shown just before, so an empty preview here means that it was
                // cleared.
                mislabelledShowsNothing = QTest::qWaitFor([preview] { return preview->pixmap().isNull(); });
                // Selects the logo again, so that Open returns it and not the refused file.
                click(logo);
            }
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            if (buttons && buttons->button(QDialogButtonBox::Open))
                buttons->button(QDialogButtonBox::Open)->click();
            else
                dialog->close();
        });
        const std::optional<QString> chosen = prompts.openPicture(dir.path(), "Image (*.png *.bmp *.jpeg *.jpg *.gif)");
        QCOMPARE(chosen, std::optional<QString>(logo));
        QVERIFY(!native);
        QCOMPARE(previewed.size(), QSize(160, 80));
        QCOMPARE(previewed.pixelColor(80, 40), QColor(Qt::red));
        QVERIFY(mislabelledShowsNothing);
    }

    void windowsGetTheirSizeAndContent()
    {
        QtPrompts prompts(nullptr);
        QSize errorSize;
        WhenModal([&](QWidget *modal) {
            auto *form = qobject_cast<TErrorForm *>(modal);
            QVERIFY(form);
            // Copied while the form is open, since the comparison runs after the prompt has
            // returned.
            errorSize = form->size();
            form->close();
        });
        prompts.showErrorList(596, 512, "Error in Shipping.\r\n");
        QCOMPARE(errorSize, QSize(596, 512));

        std::vector<PageDrawing> pages(2);
        // Two pages with only a size set are enough for PageCount to report.
        for (PageDrawing &page : pages)
            page.size = QSize(100, 140);
        QSize previewSize;
        WhenModal([&](QWidget *modal) {
            auto *form = qobject_cast<TPrintPreviewForm *>(modal);
            QVERIFY(form);
            previewSize = form->size();
            QCOMPARE(form->PageCount(), 2);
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
