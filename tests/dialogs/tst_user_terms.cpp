/*
 * Checks the terms of use from three sides: the wording of TermsText, the two windows that show
 * it, and CheckUserTerms, which decides whether the program may go on. The CheckUserTerms tests
 * hand in a ScriptedPrompts with prepared answers, so no window waits for a user. They then
 * compare the return value or exception, the prompts asked and the bytes left on disk. Their files
 * live in one temporary directory shared by the whole class.
 */
#include "dialogs/user_terms.h"
#include "storage/store_error.h"
#include "support/scripted_prompts.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::ScriptedPrompts;
using tally::test::WriteFileBytes;

// Lets Answer be a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(tally::Answer)

namespace {

// Compared byte for byte, so the layout counts too: CRLF line ends, two blanks per level, a blank
// before each colon and no line end after the last brace.
const QByteArray AgreedFile = "{\r\n  \"User\" : {\r\n    \"AgreesToTerms\" : true\r\n  }\r\n}";

} // namespace

class UserTermsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_base;
    // Raised before it is used, so the first folder lies under data1 and no two calls of
    // freshFolder() give the same path. That keeps a User.json written by one data row out of the
    // next.
    int m_run = 0;

    // A configuration folder that does not exist yet, under an existing data folder.
    QString freshFolder() { return m_base.path() + QStringLiteral("/data%1/Tallyvane/").arg(++m_run); }
    QString existingFolder()
    {
        const QString folder = freshFolder();
        // mkpath also makes the missing parents, here the numbered data folder.
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    // QtTest runs this first and skips the other tests when it fails, so none of them works with a
    // path that was never made.
    void initTestCase() { QVERIFY(m_base.isValid()); }

    void termsTextIsTheProgramsOwn()
    {
        // The wording is compared letter by letter, spelling included, so a change to the
        // program's text has to be made here as well. Seven lines mean six CRLF separators, with
        // none after the last line.
        const QString text = TermsText();
        const QStringList lines = text.split("\r\n");
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.first(),
                 QString("By selecting \"Agree\" you understand and argee to the following terms and conditions:"));
        QCOMPARE(lines.at(5),
                 QString("The maker and reseller of this program is not liable for any damages, or any "
                         "loss of revenue, profits, or data, in connection with the use of this software "
                         "program."));
        QCOMPARE(lines.last(),
                 QString("You may not copy or reproduce and distibute any part of this software program."));
        QVERIFY(!text.endsWith('\n'));
        // Finds a line feed that follows anything but a carriage return. A bare one would survive
        // the split above unseen, as part of a longer line.
        QVERIFY(!text.contains(QRegularExpression("[^\r]\n")));
    }

    // The Debian package's copyright file gives these terms as the program's licence, word for
    // word: each line of the terms is one paragraph of the licence text.
    void packageCopyrightHoldsTheTerms()
    {
        QFile file(QStringLiteral(TALLYVANE_TEST_DATA "/../../packaging/copyright"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        const qsizetype files = lines.indexOf(QStringLiteral("Files: *"));
        QVERIFY(files >= 0);
        qsizetype at = files;
        // Walks down the "Files: *" paragraph to its licence line. An empty line ends the
        // paragraph, so stopping there, or at the end of the file, means that no licence was
        // named.
        while (at < lines.size() && !lines.at(at).startsWith(QLatin1String("License: ")) && !lines.at(at).isEmpty())
            ++at;
        QVERIFY2(at < lines.size() && !lines.at(at).isEmpty(), "the files have no licence");
        const QString licence = lines.at(at);
        // The licence's own paragraph, after an empty line, holds the text.
        at = lines.indexOf(licence, at + 1);
        // indexOf gives -1 when the licence line does not occur a second time. The test for at > 0
        // catches that and also keeps at - 1 a valid index.
        QVERIFY2(at > 0 && lines.at(at - 1).isEmpty(), "the licence has no paragraph of its own");
        QStringList paragraphs {QString()};
        // Steps past the licence line itself, then takes the lines that begin with a blank. The
        // first line without one, or the end of the file, closes the text.
        for (++at; at < lines.size() && lines.at(at).startsWith(QLatin1Char(' ')); ++at) {
            const QString line = lines.at(at).mid(1);
            // A line with a lone point stands for an empty line and so starts a new paragraph. For
            // example " a", " b", " .", " c" become the two paragraphs "a b" and "c".
            if (line == QLatin1String(".")) {
                paragraphs << QString();
                continue;
            }
            QString &paragraph = paragraphs.last();
            // Wrapped lines are joined with one blank, and a paragraph's first line gets none in
            // front. Where the package file breaks its lines therefore makes no difference to the
            // comparison.
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
        QCOMPARE(paragraphs, TermsText().split(QStringLiteral("\r\n")));
    }

    void termsFormLayout()
    {
        TUserTermsForm form(TermsText());
        QCOMPARE(form.windowTitle(), QString("User Terms and Conditions"));
        QCOMPARE(form.size(), QSize(300, 400));
        // The memo ends at 5 + 360 = 365. A gap of 5, a button of 25 and a margin of 5 fill the
        // remaining 35 of the 400.
        QCOMPARE(form.TermsMemo->geometry(), QRect(5, 5, 290, 360));
        QVERIFY(form.TermsMemo->isReadOnly());
        QCOMPARE(form.TermsMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // toPlainText() parts its lines with a plain line feed, so the CRLF of the source text has
        // to be replaced before the two can be equal.
        QCOMPARE(form.TermsMemo->toPlainText(), TermsText().replace("\r\n", "\n"));
        QCOMPARE(form.AgreeBtn->text(), QString("Agree"));
        QCOMPARE(form.AgreeBtn->geometry(), QRect(5, 370, 140, 25));
        QCOMPARE(form.DisagreeBtn->text(), QString("Disagree"));
        QCOMPARE(form.DisagreeBtn->geometry(), QRect(155, 370, 140, 25));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Centred, give or take the window frame.
        QVERIFY((form.geometry().center() - form.screen()->availableGeometry().center()).manhattanLength() <= 8);
        // Growing by 100 both ways widens and heightens the memo by 100 and moves the buttons down
        // by 100, their size unchanged. Agree stays at the left, while Disagree keeps its distance
        // from the right edge: 400 - 5 - 140 = 255.
        form.resize(400, 500);
        QCOMPARE(form.TermsMemo->geometry(), QRect(5, 5, 390, 460));
        QCOMPARE(form.AgreeBtn->geometry(), QRect(5, 470, 140, 25));
        QCOMPARE(form.DisagreeBtn->geometry(), QRect(255, 470, 140, 25));
    }

    void termsFormAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Answer>("expected");
        // The action is either the object name of the button to click or one of the words "close"
        // and "escape", which the test handles apart. Leaving the window without a button is
        // Cancel, distinct from the No of Disagree.
        QTest::addRow("Agree") << "AgreeBtn" << Answer::Yes;
        QTest::addRow("Disagree") << "DisagreeBtn" << Answer::No;
        QTest::addRow("close box") << "close" << Answer::Cancel;
        QTest::addRow("Escape") << "escape" << Answer::Cancel;
    }

    void termsFormAnswers()
    {
        QFETCH(QString, action);
        QFETCH(Answer, expected);

        TUserTermsForm form(TermsText());
        // runModal() returns only after an answer, so the action has to be queued before the call.
        // A timer of 0 fires as soon as the modal event loop runs. The action is captured by
        // value, and the form as context object drops the call if the form is gone.
        QTimer::singleShot(0, &form, [&form, action] {
            if (action == "close")
                form.close();
            else if (action == "escape")
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(form.findChild<QPushButton *>(action), Qt::LeftButton);
        });
        QCOMPARE(form.runModal(), expected);
        QVERIFY(!form.isVisible());
    }

    void keyboardReachesBothButtons_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<Answer>("expected");
        // The number of Tab presses counted from the memo, which fixes the order memo, Agree,
        // Disagree.
        QTest::addRow("Agree") << 1 << Answer::Yes;
        QTest::addRow("Disagree") << 2 << Answer::No;
    }

    void keyboardReachesBothButtons()
    {
        QFETCH(int, tabs);
        QFETCH(Answer, expected);

        TUserTermsForm form(TermsText());
        form.show();
        // Only an active window has a focus widget, so the window is activated and waited for
        // before the memo gets the focus. Without this the key presses below would have no
        // dependable receiver.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.TermsMemo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.TermsMemo);
        // The focus widget is asked for again on each turn because every Tab moves the focus on.
        // This also shows that the memo passes Tab along instead of keeping it.
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tabs == 1 ? form.AgreeBtn : form.DisagreeBtn);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The form was opened with show() and not with runModal(), so the result is read from
        // answer().
        QCOMPARE(form.answer(), expected);
        QVERIFY(!form.isVisible());
    }

    void agreedToFormIsReadOnly()
    {
        TUserAgreedToForm form(TermsText());
        QCOMPARE(form.windowTitle(), QString("You Agreed To:"));
        QCOMPARE(form.size(), QSize(300, 400));
        // With no buttons below it the memo takes the full height less the margins: 400 - 10 =
        // 390, and 300 - 10 = 290 after the resize.
        QCOMPARE(form.TermsMemo->geometry(), QRect(5, 5, 290, 390));
        QVERIFY(form.findChildren<QPushButton *>().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString shown = form.TermsMemo->toPlainText();
        QCOMPARE(shown, TermsText().replace("\r\n", "\n"));
        QTest::keyClicks(form.TermsMemo, "typed");
        QCOMPARE(form.TermsMemo->toPlainText(), shown);
        form.resize(500, 300);
        QCOMPARE(form.TermsMemo->geometry(), QRect(5, 5, 490, 290));
    }

    void firstRun_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("Agree") << Answer::Yes << true;
        QTest::addRow("Disagree") << Answer::No << false;
        QTest::addRow("close box") << Answer::Cancel << false;
    }

    void firstRun()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, accepted);

        const QString folder = freshFolder();
        ScriptedPrompts prompts;
        prompts.termsAnswers = {answer};
        QCOMPARE(CheckUserTerms(folder, "User.json", TermsText(), prompts), accepted);
        QCOMPARE(prompts.asked, QStringList {"terms"});
        // The folder may appear only with consent: a refusal leaves neither folder nor file, so
        // the next start finds the same state as a first run.
        QCOMPARE(QFileInfo(folder).isDir(), accepted);
        if (!accepted) {
            QVERIFY(!QFileInfo::exists(folder + "User.json"));
            return;
        }
        QCOMPARE(ReadFileBytes(folder + "User.json"), AgreedFile);

        // The next run asks nothing and leaves the file as it is.
        const QDateTime written = QFileInfo(folder + "User.json").lastModified();
        // No answers are prepared here, because an accepted file must lead straight to true
        // without any prompt.
        ScriptedPrompts secondRun;
        QVERIFY(CheckUserTerms(folder, "User.json", TermsText(), secondRun));
        QVERIFY(secondRun.asked.isEmpty());
        QCOMPARE(ReadFileBytes(folder + "User.json"), AgreedFile);
        QCOMPARE(QFileInfo(folder + "User.json").lastModified(), written);
    }

    void firstRunWithoutDataFolder()
    {
        // Several levels are missing here, so the call has to make the whole chain of folders
        // before it writes the file.
        const QString folder = m_base.path() + "/never-made/share/Tallyvane/";
        ScriptedPrompts prompts;
        prompts.termsAnswers = {Answer::Yes};
        QVERIFY(CheckUserTerms(folder, "User.json", TermsText(), prompts));
        QCOMPARE(ReadFileBytes(folder + "User.json"), AgreedFile);
    }

    void askedUntilAgreed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("afterAgree");

        // Consent is merged into what is there. Foreign members and their order stay, a missing
        // flag is added at the end of "User", and a flag that was false turns true in its old
        // place. The file is laid out afresh in the process, as the added line ends show.
        QTest::addRow("other members") << QByteArray("{ \"Other\" : { \"x\" : 1 }, \"User\" : { \"Name\" : \"a\" } }")
                                       << QByteArray("{\r\n  \"Other\" : {\r\n    \"x\" : 1\r\n  },\r\n"
                                                     "  \"User\" : {\r\n    \"Name\" : \"a\",\r\n"
                                                     "    \"AgreesToTerms\" : true\r\n  }\r\n}");
        QTest::addRow("refused before") << QByteArray("{\"User\":{\"AgreesToTerms\":false,\"Name\":\"a\"}}")
                                        << QByteArray("{\r\n  \"User\" : {\r\n    \"AgreesToTerms\" : true,\r\n"
                                                      "    \"Name\" : \"a\"\r\n  }\r\n}");
        QTest::addRow("empty object") << QByteArray("{}") << AgreedFile;
    }

    void askedUntilAgreed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, afterAgree);

        const QString folder = existingFolder();
        QVERIFY(WriteFileBytes(folder + "User.json", content));

        // Neither refusal may touch the file, not even its layout. The same content therefore
        // serves both turns and the agreement that follows them.
        for (Answer refusal : {Answer::No, Answer::Cancel}) {
            ScriptedPrompts prompts;
            prompts.termsAnswers = {refusal};
            QVERIFY(!CheckUserTerms(folder, "User.json", TermsText(), prompts));
            QCOMPARE(prompts.asked, QStringList {"terms"});
            QCOMPARE(ReadFileBytes(folder + "User.json"), content);
        }

        ScriptedPrompts prompts;
        prompts.termsAnswers = {Answer::Yes};
        QVERIFY(CheckUserTerms(folder, "User.json", TermsText(), prompts));
        QCOMPARE(ReadFileBytes(folder + "User.json"), afterAgree);
    }

    void unreadableFileIsReportedAndKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A file that exists but holds no JSON object is an error, unlike a missing one, which
        // leads to the question. "cut short" lacks its last brace and is turned down although the
        // flag in it reads true. "array" is valid JSON of the wrong kind, and "empty" is a file of
        // zero bytes.
        QTest::addRow("not JSON") << QByteArray("User: agreed");
        QTest::addRow("cut short") << QByteArray("{\"User\":{\"AgreesToTerms\":true}");
        QTest::addRow("array") << QByteArray("[true]");
        QTest::addRow("empty") << QByteArray();
    }

    void unreadableFileIsReportedAndKept()
    {
        QFETCH(QByteArray, content);

        const QString folder = existingFolder();
        const QString path = folder + "User.json";
        QVERIFY(WriteFileBytes(path, content));
        ScriptedPrompts prompts;
        QVERIFY(!CheckUserTerms(folder, "User.json", TermsText(), prompts));
        // The message is the only prompt: the terms are not asked, because an agreement could not
        // be stored without replacing a file the user may want to repair.
        QCOMPARE(prompts.asked, QStringList {"message: Error in \"" + path + "\""});
        QCOMPARE(ReadFileBytes(path), content);
    }

    void failedWriteReachesTheCaller()
    {
        // A plain file where the data folder should be: the configuration folder cannot be made.
        const QString blocker = m_base.path() + "/blocker";
        QVERIFY(WriteFileBytes(blocker, "x"));
        ScriptedPrompts prompts;
        prompts.termsAnswers = {Answer::Yes};
        // The user has agreed, yet the result can't be stored, so the call must throw and not
        // return either answer. The plain file in the way has to keep its content.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 CheckUserTerms(blocker + "/Tallyvane/", "User.json", TermsText(), prompts));
        QCOMPARE(ReadFileBytes(blocker), QByteArray("x"));
    }
};

TV_TEST_MAIN(UserTermsTest)
#include "tst_user_terms.moc"
