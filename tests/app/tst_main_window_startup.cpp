/*
 * Checks what the invoice window asks, shows and leaves on disk over several starts that share one
 * home folder. A test sets the prompt answers or a fake printer, starts the window in a new or
 * kept home, works on it and closes it, then reads the files or starts again. State passes between
 * runs through User.json, Settings.json, Projects.json and Logo. Answers must be set before the
 * start that needs them, and files changed after a close and before the next start.
 */
#include "printing/fitted_image.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace tally;
using namespace tally::test;

// Start-up, first activation and closing of the invoice window, run after run in one home.
class MainWindowStartupTest : public QObject, public WindowFixture
{
    Q_OBJECT

    // Closes the window as the user does, so that it keeps its state; the next start reads it.
    void closeAsTheUserDoes()
    {
        // The close has to come before the reset: destroying a widget delivers no close event, so
        // a window that is merely destroyed would not go through its closing steps.
        form->close();
        form.reset();
    }

    // A first run that agrees to the terms, closed at once.
    void agreeOnce()
    {
        // The terms question comes up during the start itself, so its answer has to be waiting
        // before startWindow() is called.
        nextPrompts().termsAnswers = {Answer::Yes};
        startWindow(Home::FirstRun);
        closeAsTheUserDoes();
    }

private slots:
    // Tests close their only window and then start another; with Qt's default, closing the last
    // window would ask the application to quit in between.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void cleanup() { closeWindow(); }

    void configFolderFollowsTheProgramName()
    {
        startWindow();
        QVERIFY(folder.endsWith(QStringLiteral("/Tallyvane/")));
        QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    }

    void firstRun_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addRow("agree") << Answer::Yes;
        QTest::addRow("disagree") << Answer::No;
        QTest::addRow("close box") << Answer::Cancel;
    }

    void firstRun()
    {
        QFETCH(Answer, answer);
        nextPrompts().termsAnswers = {answer};
        startWindow(Home::FirstRun);
        QCOMPARE(prompts->asked, QStringList {QStringLiteral("terms")});
        if (answer == Answer::Yes) {
            QVERIFY(form->isVisible());
            QCOMPARE(ReadFileBytes(folder + "User.json"),
                     crlf("{\n  \"User\" : {\n    \"AgreesToTerms\" : true\n  }\n}"));
            // The restored state of a first run is the settings' defaults.
            QCOMPARE(form->shippingText(), QStringLiteral("$0.00"));
            QCOMPARE(form->taxGrid().cell(2, 1), QStringLiteral("0"));
        } else {
            // The window may go away some event loop turns after the start, so this polls until it
            // does or the time limit runs out. Then the folder is checked: a refused first run
            // must leave nothing on disk.
            QTRY_VERIFY(!form->isVisible());
            QVERIFY(!QDir(folder).exists());
        }
    }

    void secondRunAsksNothing()
    {
        agreeOnce();
        startWindow(Home::Kept); // any question would fail the test
        QVERIFY(form->isVisible());
        QVERIFY(prompts->asked.isEmpty());
        // Later activations do not run the first-activation steps again.
        form->findChild<QPlainTextEdit *>("CustomerInfoMemo")->setPlainText("typed");
        // postEvent() takes ownership of the event, hence the bare new, and the event is delivered
        // while qWait() runs the event loop. The typed text is the marker that must survive.
        QApplication::postEvent(form.get(), new QEvent(QEvent::WindowActivate));
        QTest::qWait(20);
        QCOMPARE(form->customerInfo(), QStringLiteral("typed"));
    }

    void firstRunClosedAtOnceWritesTheDefaults()
    {
        agreeOnce();
        // Nothing was edited between start and close, so the file must equal the stored sample
        // byte for byte, spacing and line ends included.
        QCOMPARE(ReadFileBytes(folder + "Settings.json"),
                 ReadFileBytes(TALLYVANE_TEST_DATA "/settings-first-run.json"));
    }

    void firstRunSaveWritesInvoiceOne()
    {
        nextPrompts().termsAnswers = {Answer::Yes};
        startWindow(Home::FirstRun);
        // Saving the untouched design content stores it under number 1, with each heading as the
        // first entry of its column. The \r\n inside customer_info is JSON escape text, because a
        // raw string leaves backslashes alone.
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadFileBytes(folder + "Projects.json"), crlf(R"({
  "1" : {
    "date" : "",
    "customer_info" : "Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:",
    "shipping_info" : "Shipping Info.",
    "items" : {
      "item_column" : [
        "Items"
      ],
      "quantity_column" : [
        "Qty"
      ],
      "amount_column" : [
        "Amount"
      ],
      "total_column" : [
        "Total"
      ]
    },
    "taxes" : {
      "name" : [
        "Tax"
      ],
      "percent" : [
        "%"
      ],
      "check" : [
        ""
      ]
    },
    "show_tax_summary" : true,
    "shipping" : "$0.00",
    "totals" : [
      "",
      "",
      "",
      ""
    ],
    "final_text" : "Please make checks payable to Company Name."
  }
})"));
    }

    // What the next start shows after closing with a number: the archived invoice's date and
    // addresses when that number is archived, everything else from the closing state.
    void restoresTheLastState_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("customer");
        QTest::addRow("number 1") << 1 << false << "closing date"
                                  << "closing customer";
        QTest::addRow("archived number") << 7 << true << "archived date"
                                         << "archived customer";
        // Number 7 without an archive entry comes back with an empty date, whereas number 1 keeps
        // the closing date; the customer comes from the closing state in both cases.
        QTest::addRow("number not archived") << 7 << false << ""
                                             << "closing customer";
    }

    void restoresTheLastState()
    {
        QFETCH(int, number);
        QFETCH(bool, archived);
        QFETCH(QString, date);
        QFETCH(QString, customer);
        startWindow();
        control<QSpinBox>("InvoiceNumberSpin")->setValue(number);
        form->setDateText("archived date");
        form->setCustomerInfo("archived customer");
        // Saving between the two sets of texts gives the archive and the closing state different
        // values, so each restored text reveals its source. In the archived row, 7 is stored with
        // "archived date", the window closes with "closing date", and the next start must show
        // "archived date".
        if (archived)
            form->SaveBtnClick();
        form->setDateText("closing date");
        form->setCustomerInfo("closing customer");
        form->setCompanyInfo("Our company\r\nPhone: 1");
        // Cells are addressed column first, then row; row 0 holds the headings, so this is the
        // second item line.
        form->itemsGrid().setCell(0, 2, "Widget");
        closeAsTheUserDoes();

        startWindow(Home::Kept);
        QCOMPARE(form->invoiceNumber(), number);
        QCOMPARE(form->dateText(), date);
        QCOMPARE(form->customerInfo(), customer);
        QCOMPARE(form->companyInfo(), QStringLiteral("Our company\r\nPhone: 1"));
        QCOMPARE(form->itemsGrid().cell(0, 2), QStringLiteral("Widget"));
        // One heading row plus MaxItems item rows: the restored grid has its full size although a
        // single item was filled in.
        QCOMPARE(form->itemsGrid().gridRowCount(), MaxItems + 1);
    }

    void storedPrinterIsSelectedWhenInstalled_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("asked");
        // The first run leaves "Laser" as the stored name. It is selected again while installed,
        // dropped silently when gone, and dropped with a message when the printer refuses.
        QTest::addRow("installed") << QStringList {"Office", "Laser"} << "Laser" << QString() << QStringList();
        QTest::addRow("gone") << QStringList {"Office"} << "" << QString() << QStringList();
        QTest::addRow("refuses") << QStringList {"Office", "Laser"} << ""
                                 << "The printer is offline."
                                 << QStringList {"message: The printer \"Laser\" cannot be selected: The printer is "
                                                 "offline."};
    }

    void storedPrinterIsSelectedWhenInstalled()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, selected);
        QFETCH(QString, refusal);
        QFETCH(QStringList, asked);
        printer = std::make_unique<FakePrinter>();
        printer->name = "Laser";
        startWindow();
        closeAsTheUserDoes();

        // A new fake printer keeps the first run's name from carrying over in the object, so
        // "Laser" can then only come from the stored state.
        printer = std::make_unique<FakePrinter>();
        printer->installed = installed;
        printer->selectRefusal = refusal;
        startWindow(Home::Kept);
        QCOMPARE(printer->name, selected);
        QCOMPARE(prompts->asked, asked);
    }

    // Settings that were never loaded are never overwritten with the design content.
    void closingBeforeTheSettingsWereLoadedKeepsThem_data()
    {
        // Each row stops the start at a different point before the settings are in the window: at
        // refused terms, at an unreadable User.json, and at a Settings.json cut off before a
        // value.
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("message");
        QTest::addRow("terms refused") << QByteArray("{ \"User\" : { \"AgreesToTerms\" : false } }")
                                       << QByteArray("{ \"date\" : \"kept\" }") << QString();
        QTest::addRow("unreadable terms file")
            << QByteArray("not json") << QByteArray("{ \"date\" : \"kept\" }") << "Error in \"<folder>User.json\"";
        QTest::addRow("damaged settings") << QByteArray("{ \"User\" : { \"AgreesToTerms\" : true } }")
                                          << QByteArray("{ \"date\" : ") << "<folder>Settings.json\nError at line";
    }

    void closingBeforeTheSettingsWereLoadedKeepsThem()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        // This start sets up the home folder. Its window has to be gone before the files are
        // replaced, or closing it could write over them.
        startWindow();
        closeWindow();
        QVERIFY(WriteFileBytes(folder + "User.json", user));
        QVERIFY(WriteFileBytes(folder + "Settings.json", settings));
        nextPrompts().termsAnswers = {Answer::No};
        startWindow(Home::Kept);
        if (!message.isEmpty()) {
            const QString expected = QStringLiteral("message: ") + QString(message).replace("<folder>", folder);
            // value(0) yields an empty string when no message was shown, so the check fails and
            // prints the prompts instead of reading past the end of the list.
            QVERIFY2(prompts->asked.filter("message: ").value(0).startsWith(expected),
                     qPrintable(prompts->asked.join('|')));
        }
        closeAsTheUserDoes();
        QCOMPARE(ReadFileBytes(folder + "Settings.json"), settings);
    }

    // A damaged archive is told once, naming it; everything else of the last run comes back,
    // is kept again at closing, and the archive stays as it was.
    void damagedArchiveRestoresTheRest()
    {
        startWindow();
        control<QSpinBox>("InvoiceNumberSpin")->setValue(7);
        form->setCustomerInfo("Archived customer");
        form->SaveBtnClick();
        // Everything set from here on comes after the save, so it belongs to the closing state and
        // not to the archived copy of invoice 7.
        form->setCompanyInfo("Our company");
        form->taxGrid().setCell(TaxNameCol, 1, "GST");
        form->taxGrid().setCell(TaxPercentCol, 1, "5");
        form->taxGrid().setCell(TaxCheckCol, 1, "1");
        prompts->fonts = {QFont("Serif", 14)};
        form->MenuPrinterFontClick();
        closeAsTheUserDoes();
        QByteArray archive = ReadFileBytes(folder + "Projects.json");
        // Drops the second half: an archive of 1000 bytes keeps its first 500, and its outermost
        // object is never closed.
        archive.chop(archive.size() / 2);
        QVERIFY(WriteFileBytes(folder + "Projects.json", archive));

        startWindow(Home::Kept);
        QCOMPARE(prompts->asked.size(), 1);
        QVERIFY2(prompts->asked.first().startsWith("message: " + folder + "Projects.json\nError at line "),
                 qPrintable(prompts->asked.first()));
        QCOMPARE(form->invoiceNumber(), 7);
        QCOMPARE(form->companyInfo(), QStringLiteral("Our company"));
        QCOMPARE(form->taxGrid().column(TaxNameCol).mid(0, 2), QStringList({"Tax", "GST"}));
        QCOMPARE(form->taxGrid().cell(TaxCheckCol, 1), QStringLiteral("1"));
        QCOMPARE(form->printerFont().name, QStringLiteral("Serif"));
        QCOMPARE(form->printerFont().size, 14);

        // An edit in the second run tells a fresh write of the settings from a file that was
        // merely left alone. The archive must still have its shortened bytes, neither repaired nor
        // emptied.
        form->setCompanyInfo("Our company, edited");
        closeAsTheUserDoes();
        QVERIFY(ReadFileBytes(folder + "Settings.json").contains("\"company_info\" : \"Our company, edited\""));
        QCOMPARE(ReadFileBytes(folder + "Projects.json"), archive);
    }

    void damagedKeptLogoIsDeletedAtTheNextStart()
    {
        agreeOnce();
        QVERIFY(WriteFileBytes(folder + "Logo", "this is not a picture"));
        const QString logoMessage
            = QStringLiteral("message: Error loading company logo. The logo file type should be: .bmp .png .jpg .jpeg");
        startWindow(Home::Kept);
        QCOMPARE(prompts->asked, QStringList {logoMessage});
        QVERIFY(!QFile::exists(folder + "Logo"));
        closeAsTheUserDoes();
        startWindow(Home::Kept);
        QVERIFY(prompts->asked.isEmpty());
    }

    void keptLogoIsShownAtStart()
    {
        agreeOnce();
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The format is named because Logo has no suffix from which Qt could choose one. The
        // unequal sides, 40 by 20, would reveal swapped dimensions.
        QVERIFY(picture.save(folder + "Logo", "PNG"));
        startWindow(Home::Kept);
        QVERIFY(prompts->asked.isEmpty());
        QCOMPARE(control<FittedImage>("LogoImage")->image().size(), QSize(40, 20));
    }

    void totalGridFitsItsRows()
    {
        startWindow();
        auto *totals = control<QTableView>("TotalGrid");
        QCOMPARE(totals->height(), 4 * totals->rowHeight(0) + 4);
        // The grid keeps its top and its distance to the bottom edge.
        QCOMPARE(totals->y(), 392);
    }
};

TV_TEST_MAIN(MainWindowStartupTest)
#include "tst_main_window_startup.moc"
