#include "app/main_window.h"
#include "printing/fitted_image.h"
#include "support/fake_printer.h"
#include "support/scripted_prompts.h"
#include "support/test_environment.h"
#include "support/test_files.h"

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
using tally::test::ReadFileBytes;
using tally::test::ScriptedPrompts;
using tally::test::WriteFileBytes;

// Start-up, first activation and closing of the invoice window, run after run in one home.
class MainWindowStartupTest : public QObject
{
    Q_OBJECT

    // Lines as the program writes them: CR LF between lines, none after the last.
    static QByteArray crlf(const char *text)
    {
        QByteArray bytes(text);
        bytes.replace("\n", "\r\n");
        return bytes;
    }

    // Starts one run of the program: the window is shown and its first activation has run.
    std::unique_ptr<TMainForm> start(ScriptedPrompts &prompts, FakePrinter &printer)
    {
        auto form = std::make_unique<TMainForm>(prompts, printer);
        form->show();
        if (!QTest::qWaitFor([&] { return !form->firstActivationPending(); }))
            QTest::qFail("first activation did not run", __FILE__, __LINE__);
        return form;
    }

    // A first run that agrees to the terms, closed at once.
    void agreeOnce()
    {
        ScriptedPrompts prompts;
        prompts.termsAnswers = {Answer::Yes};
        FakePrinter printer;
        auto form = start(prompts, printer);
        form->close();
    }

    QString m_folder;

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        ScriptedPrompts prompts;
        FakePrinter printer;
        TMainForm probe(prompts, printer);
        m_folder = probe.configFolder();
        QDir(m_folder).removeRecursively();
    }

    void configFolderFollowsTheProgramName()
    {
        QVERIFY(m_folder.endsWith(QStringLiteral("/Tallyvane/")));
        QVERIFY(m_folder.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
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
        ScriptedPrompts prompts;
        prompts.termsAnswers = {answer};
        FakePrinter printer;
        auto form = start(prompts, printer);
        QCOMPARE(prompts.asked, QStringList {QStringLiteral("terms")});
        if (answer == Answer::Yes) {
            QVERIFY(form->isVisible());
            QCOMPARE(ReadFileBytes(m_folder + "User.json"),
                     crlf("{\n  \"User\" : {\n    \"AgreesToTerms\" : true\n  }\n}"));
            // The restored state of a first run is the settings' defaults.
            QCOMPARE(form->shippingText(), QStringLiteral("$0.00"));
            QCOMPARE(form->taxGrid().cell(2, 1), QStringLiteral("0"));
        } else {
            QTRY_VERIFY(!form->isVisible());
            QVERIFY(!QDir(m_folder).exists());
        }
    }

    void secondRunAsksNothing()
    {
        agreeOnce();
        ScriptedPrompts prompts; // any question would fail the test
        FakePrinter printer;
        auto form = start(prompts, printer);
        QVERIFY(form->isVisible());
        QVERIFY(prompts.asked.isEmpty());
        // Later activations do not run the first-activation steps again.
        form->findChild<QPlainTextEdit *>("CustomerInfoMemo")->setPlainText("typed");
        QApplication::postEvent(form.get(), new QEvent(QEvent::WindowActivate));
        QTest::qWait(20);
        QCOMPARE(form->customerInfo(), QStringLiteral("typed"));
    }

    void firstRunClosedAtOnceWritesTheDefaults()
    {
        agreeOnce();
        QCOMPARE(ReadFileBytes(m_folder + "Settings.json"),
                 ReadFileBytes(TALLYVANE_TEST_DATA "/settings-first-run.json"));
    }

    void firstRunSaveWritesInvoiceOne()
    {
        ScriptedPrompts prompts;
        prompts.termsAnswers = {Answer::Yes};
        FakePrinter printer;
        auto form = start(prompts, printer);
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadFileBytes(m_folder + "Projects.json"), crlf(R"({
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
        QTest::addRow("number not archived") << 7 << false << ""
                                             << "closing customer";
    }

    void restoresTheLastState()
    {
        QFETCH(int, number);
        QFETCH(bool, archived);
        QFETCH(QString, date);
        QFETCH(QString, customer);
        {
            ScriptedPrompts prompts;
            prompts.termsAnswers = {Answer::Yes};
            FakePrinter printer;
            auto form = start(prompts, printer);
            form->findChild<QSpinBox *>("InvoiceNumberSpin")->setValue(number);
            form->setDateText("archived date");
            form->setCustomerInfo("archived customer");
            if (archived)
                form->SaveBtnClick();
            form->setDateText("closing date");
            form->setCustomerInfo("closing customer");
            form->setCompanyInfo("Our company\r\nPhone: 1");
            form->itemsGrid().setCell(0, 2, "Widget");
            form->close();
        }
        ScriptedPrompts prompts;
        FakePrinter printer;
        auto form = start(prompts, printer);
        QCOMPARE(form->invoiceNumber(), number);
        QCOMPARE(form->dateText(), date);
        QCOMPARE(form->customerInfo(), customer);
        QCOMPARE(form->companyInfo(), QStringLiteral("Our company\r\nPhone: 1"));
        QCOMPARE(form->itemsGrid().cell(0, 2), QStringLiteral("Widget"));
        QCOMPARE(form->itemsGrid().gridRowCount(), MaxItems + 1);
    }

    void storedPrinterIsSelectedWhenInstalled_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("asked");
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
        {
            ScriptedPrompts prompts;
            prompts.termsAnswers = {Answer::Yes};
            FakePrinter printer;
            printer.name = "Laser";
            auto form = start(prompts, printer);
            form->close();
        }
        ScriptedPrompts prompts;
        FakePrinter printer;
        printer.installed = installed;
        printer.selectRefusal = refusal;
        auto form = start(prompts, printer);
        QCOMPARE(printer.name, selected);
        QCOMPARE(prompts.asked, asked);
    }

    // Settings that were never loaded are never overwritten with the design content.
    void closingBeforeTheSettingsWereLoadedKeepsThem_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("message");
        QTest::addRow("terms refused") << QByteArray("{ \"User\" : { \"AgreesToTerms\" : false } }")
                                       << QByteArray("{ \"date\" : \"kept\" }") << QString();
        QTest::addRow("unreadable terms file")
            << QByteArray("not json") << QByteArray("{ \"date\" : \"kept\" }") << "Error in \"<folder>User.json\"";
        QTest::addRow("damaged settings") << QByteArray("{ \"User\" : { \"AgreesToTerms\" : true } }")
                                          << QByteArray("{ \"date\" : ") << "Error at line";
    }

    void closingBeforeTheSettingsWereLoadedKeepsThem()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(WriteFileBytes(m_folder + "User.json", user));
        QVERIFY(WriteFileBytes(m_folder + "Settings.json", settings));
        {
            ScriptedPrompts prompts;
            prompts.termsAnswers = {Answer::No};
            FakePrinter printer;
            auto form = start(prompts, printer);
            if (!message.isEmpty()) {
                const QString expected = QStringLiteral("message: ") + QString(message).replace("<folder>", m_folder);
                QVERIFY2(prompts.asked.filter("message: ").value(0).startsWith(expected),
                         qPrintable(prompts.asked.join('|')));
            }
            form->close();
        }
        QCOMPARE(ReadFileBytes(m_folder + "Settings.json"), settings);
    }

    void damagedKeptLogoIsDeletedAtTheNextStart()
    {
        agreeOnce();
        QVERIFY(WriteFileBytes(m_folder + "Logo", "this is not a picture"));
        const QString logoMessage
            = QStringLiteral("message: Error loading company logo. The logo file type should be: .bmp .png .jpg .jpeg");
        {
            ScriptedPrompts prompts;
            FakePrinter printer;
            auto form = start(prompts, printer);
            QCOMPARE(prompts.asked, QStringList {logoMessage});
            QVERIFY(!QFile::exists(m_folder + "Logo"));
            form->close();
        }
        ScriptedPrompts prompts;
        FakePrinter printer;
        auto form = start(prompts, printer);
        QVERIFY(prompts.asked.isEmpty());
    }

    void keptLogoIsShownAtStart()
    {
        agreeOnce();
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_folder + "Logo", "PNG"));
        ScriptedPrompts prompts;
        FakePrinter printer;
        auto form = start(prompts, printer);
        QVERIFY(prompts.asked.isEmpty());
        QCOMPARE(form->findChild<FittedImage *>("LogoImage")->image().size(), QSize(40, 20));
    }

    void totalGridFitsItsRows()
    {
        agreeOnce();
        ScriptedPrompts prompts;
        FakePrinter printer;
        auto form = start(prompts, printer);
        auto *totals = form->findChild<QTableView *>("TotalGrid");
        QCOMPARE(totals->height(), 4 * totals->rowHeight(0) + 4);
        // The grid keeps its top and its distance to the bottom edge.
        QCOMPARE(totals->y(), 392);
    }
};

TV_TEST_MAIN(MainWindowStartupTest)
#include "tst_main_window_startup.moc"
