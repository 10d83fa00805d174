/*
 * Runs the program as a child process and checks its exit code, its error output and the files it
 * writes. Before each test function and each data row, init() rebuilds the configuration folder
 * with two invoices and one payment; run() then starts the program on that home and hands the
 * outcome back as a Run. The expected figures in writesEachFile() are worked out from those two
 * invoices, so a change to init() changes them too. The exit code tells the outcomes apart: 0 for
 * a finished job, 1 for trouble with a file or an invoice, 2 for a mistake in the arguments.
 */
#include "books/payment_book.h"
#include "storage/json_config.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tally;

// The reports and exports run from the command line as a user runs them: the program itself,
// with no display, in a home of its own.
class HeadlessJobsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void mistakesOnTheCommandLine_data();
    void mistakesOnTheCommandLine();
    void writesEachFile();
    void fileProblemsNameTheFile_data();
    void fileProblemsNameTheFile();

private:
    struct Run
    {
        // Stays at -1 when the program did not start, crashed or ran out of time; no test expects
        // that value, so such a run fails its exit code check.
        int exitCode = -1;
        QString output;
        QString error;
    };
    Run run(const QStringList &arguments) const;
    QString folder() const { return m_environment.configFolder(); }
    // An absolute path, because run() sets no working directory: a bare file name would be written
    // wherever the tests were started.
    QString out(const QString &name) const { return m_environment.home() + QLatin1Char('/') + name; }
    QByteArray read(const QString &path) const;

    test::TestEnvironment m_environment;
};

// Starts from the system's environment, takes the display out, points the home at the test's own,
// and waits for the program to end. Nothing is checked here; the caller compares the exit code and
// the texts.
HeadlessJobsTest::Run HeadlessJobsTest::run(const QStringList &arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tests may themselves run with a platform or display chosen. Left in place, these
    // variables would reach the program and hide a job that cannot do without them.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), m_environment.home());
    // Set along with HOME because an XDG_DATA_HOME inherited from the user's session would take
    // precedence over the folder below HOME.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_environment.home() + QStringLiteral("/.local/share"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALLYVANE_PROGRAM), arguments);
    Run result;
    // The limit is two minutes. On this early return the QProcess destructor kills a program that
    // is still running, so none is left behind.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = program.exitCode();
    result.output = QString::fromLocal8Bit(program.readAllStandardOutput());
    result.error = QString::fromLocal8Bit(program.readAllStandardError());
    return result;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed check of
// its contents.
QByteArray HeadlessJobsTest::read(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two invoices in 2026's first quarter, GST on both; the second is half paid and its tax ticked.
void HeadlessJobsTest::init()
{
    // A row of fileProblemsNameTheFile() damages or removes files here, so the folder is built
    // anew rather than repaired.
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
    TJSONConfig archive;
    archive.setFilename(folder() + "Projects.json");
    const struct
    {
        // The amounts must agree with each other, since the reports are checked against them:
        // 100.00 + 5.00 = 105.00 and 200.00 + 10.00 = 210.00. The two dates are written
        // differently on purpose of coverage: one in words, one as ISO.
        int number;
        const char *date, *customer, *subtotal, *tax, *total;
    } invoices[] = {
        {1, "January 5, 2026", "Acme Ltd\r\nEmail: ap@acme.test", "$100.00", "$5.00", "$105.00"},
        {2, "2026-02-10", "Bolt & Co", "$200.00", "$10.00", "$210.00"},
    };
    for (const auto &invoice : invoices) {
        const QString n = QString::number(invoice.number);
        archive.WriteText(n + "/date", invoice.date);
        archive.WriteText(n + "/customer_info", invoice.customer);
        // In each of these lists the first entry is the column's heading and the second is row 1,
        // so every invoice has one item and one tax.
        archive.WriteTextList(n + "/items/item_column", {"Items", "Widgets"});
        archive.WriteTextList(n + "/items/quantity_column", {"Qty", "1"});
        archive.WriteTextList(n + "/items/amount_column", {"Amount", invoice.subtotal});
        archive.WriteTextList(n + "/items/total_column", {"Total", invoice.subtotal});
        archive.WriteTextList(n + "/taxes/name", {"Tax", "GST"});
        archive.WriteTextList(n + "/taxes/percent", {"%", "5"});
        archive.WriteTextList(n + "/taxes/check", {"", "1"});
        archive.WriteText(n + "/shipping", "0");
        archive.WriteTextList(n + "/totals", {invoice.subtotal, invoice.tax, "$0.00", invoice.total});
    }
    // The program is another process and sees only what is on the disk, so both stores are flushed
    // before any run.
    archive.Flush();
    PaymentsStore payments(PaymentsFile(folder()));
    PaymentRecord record;
    // 105.00 of 210.00 is the half payment. It falls in March while the invoice is from February,
    // which lets the payment basis be told from the invoice basis.
    record.payments.push_back({"2026-03-01", "$105.00", "Cash", QString()});
    payments.put(2, record);
    payments.flush();
}

// Each row gives a command line and the whole error text it must produce. Apart from the one
// mistake the arguments are kept valid, so that no other message can come first.
void HeadlessJobsTest::mistakesOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const auto line = [](const QString &mistake) {
        // For example "--report needs --from and --to" becomes "tallyvane: --report needs --from
        // and --to (try 'tallyvane --help')" and a line end.
        return QStringLiteral("tallyvane: %1 (try 'tallyvane --help')\n").arg(mistake);
    };
    QTest::addRow("date not ISO") << QStringList {"--report", "tax",        "--from", "1/1/2026",
                                                  "--to",     "2026-03-31", "--csv",  "r.csv"}
                                  << line("--from takes a date written YYYY-MM-DD, not '1/1/2026'");
    // The shape is right but February has no 30th, so a check of the pattern alone would let this
    // through.
    QTest::addRow("no such day") << QStringList {"--receivables", "--as-of", "2026-02-30", "--csv", "r.csv"}
                                 << line("--as-of takes a date written YYYY-MM-DD, not '2026-02-30'");
    QTest::addRow("period backwards") << QStringList {"--report", "tax",        "--from", "2026-03-31",
                                                      "--to",     "2026-01-01", "--csv",  "r.csv"}
                                      << line("--from is after --to");
    QTest::addRow("period missing") << QStringList {"--report", "tax", "--csv", "r.csv"}
                                    << line("--report needs --from and --to");
    QTest::addRow("unknown report") << QStringList {"--report", "sales",      "--from", "2026-01-01",
                                                    "--to",     "2026-03-31", "--csv",  "r.csv"}
                                    << line("unknown report 'sales'");
    QTest::addRow("unknown basis") << QStringList {"--report",   "tax",     "--from", "2026-01-01", "--to",
                                                   "2026-03-31", "--basis", "cash",   "--csv",      "r.csv"}
                                   << line("--basis takes invoice or payment, not 'cash'");
    QTest::addRow("no csv") << QStringList {"--receivables"} << line("--csv FILE is missing");
    QTest::addRow("value missing") << QStringList {"--receivables", "--csv"} << line("--csv needs a value");
    QTest::addRow("unknown export") << QStringList {"--export", "sage", "out.csv"} << line("unknown export 'sage'");
    QTest::addRow("export without file") << QStringList {"--export", "xero"} << line("--export needs two values");
    // --basis is accepted with --report; next to --export it has to be refused as unknown rather
    // than ignored.
    QTest::addRow("option of another job")
        << QStringList {"--export", "xero", "out.csv", "--basis", "payment"} << line("unknown option '--basis'");
    QTest::addRow("two jobs") << QStringList {"--receivables", "--csv", "r.csv", "--export-pdf", "1", "a.pdf"}
                              << line("one of --report, --receivables, --export and --export-pdf at a time");
    QTest::addRow("no number") << QStringList {"--export-pdf", "one", "a.pdf"} << line("'one' is no invoice number");
    QTest::addRow("repeated") << QStringList {"--receivables", "--csv", "a.csv", "--csv", "b.csv"}
                              << line("--csv given twice");
}

void HeadlessJobsTest::mistakesOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run result = run(arguments);
    // The error text is compared before the exit code, so a failure shows what the program said.
    QCOMPARE(result.error, error);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.output.isEmpty());
}

void HeadlessJobsTest::writesEachFile()
{
    // Taken before the first job and compared after the last one, so it covers all the runs in
    // between.
    const QByteArray archiveBefore = read(folder() + "Projects.json");

    // Both invoices fall in the period: 100.00 + 200.00 taxable, 5.00 + 10.00 tax, and 315.00
    // invoiced in total. Each run writes to a file name of its own, so no check can read what an
    // earlier run left.
    Run result = run({"--report", "tax", "--from", "2026-01-01", "--to", "2026-03-31", "--csv", out("tax.csv")});
    QCOMPARE(result.error, QString());
    QCOMPARE(result.exitCode, 0);
    QByteArray csv = read(out("tax.csv"));
    QVERIFY2(csv.startsWith("Tax,Rate %,Taxable amount,Tax amount,Invoices\r\nGST,5,300.00,15.00,2\r\n"), csv);
    QVERIFY2(csv.contains("\r\nTotal invoiced,315.00\r\n"), csv);

    // On the payment basis only the paid half of invoice 2 counts, and only in March.
    result = run({"--report", "tax", "--from", "2026-03-01", "--to", "2026-03-31", "--basis", "payment", "--csv",
                  out("cash.csv")});
    QCOMPARE(result.exitCode, 0);
    csv = read(out("cash.csv"));
    // 105.00 paid of 210.00 is one half, so half of the 200.00 and half of the 10.00 count.
    // Invoice 1 has no payment and is left out.
    QVERIFY2(csv.startsWith("Tax,Rate %,Taxable amount,Tax amount,Invoices\r\nGST,5,100.00,5.00,1\r\n"), csv);

    result = run({"--receivables", "--as-of", "2026-03-20", "--csv", out("owed.csv")});
    QCOMPARE(result.exitCode, 0);
    csv = read(out("owed.csv"));
    // Due 30 days after its date, on February 4, which is 44 days before March 20. The date is
    // quoted because it holds a comma, and only the first line of the customer's text appears.
    QVERIFY2(csv.contains("1,\"January 5, 2026\",Acme Ltd,2026-02-04,44,$105.00,$0.00,$105.00\r\n"), csv);
    // Due on March 12 and so 8 days late, with 210.00 - 105.00 = 105.00 still owed.
    QVERIFY2(csv.contains("2,2026-02-10,Bolt & Co,2026-03-12,8,$210.00,$105.00,$105.00\r\n"), csv);

    // With no tax codes remembered, the tax names stand in for them, and stderr says so.
    result = run({"--export", "xero", out("xero.csv"), "--from", "2026-01-01"});
    // Missing tax codes are a warning and not a failure: the export is still written and the exit
    // code stays 0.
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.error.contains("No tax codes are set for Xero") && result.error.contains("GST"),
             qPrintable(result.error));
    QVERIFY(read(out("xero.csv")).contains("GST"));

    result = run({"--export", "register", out("register.csv")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.error, QString());
    QVERIFY(read(out("register.csv")).startsWith("Number,Date,Due date,Customer,Subtotal,GST,"));

    result = run({"--export-pdf", "2", out("two.pdf")});
    QCOMPARE(result.error, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(read(out("two.pdf")).startsWith("%PDF-"));
    // The invoice's own texts, as text in the PDF.
    QProcess text;
    // The pdftotext tool has to be installed where the tests run, or the wait below fails; "-"
    // makes it write to its standard output.
    text.start(QStringLiteral("pdftotext"), {out("two.pdf"), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("Bolt & Co") && words.contains("Widgets") && words.contains("$210.00"), qPrintable(words));

    // Read-only on the archive: not a byte changed.
    QCOMPARE(read(folder() + "Projects.json"), archiveBefore);
}

// A name in the damage column is a file to remove, a name with "!" after it is a file to overwrite
// with broken JSON, and an empty one leaves the files of init() alone. The last column is a text
// the error must contain.
void HeadlessJobsTest::fileProblemsNameTheFile_data()
{
    QTest::addColumn<QString>("damage"); // which file to damage or remove
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    const QStringList receivables {"--receivables", "--csv", "owed.csv"};
    QTest::addRow("no archive") << "Projects.json" << receivables << "Projects.json";
    QTest::addRow("damaged archive") << "Projects.json!" << receivables << "Projects.json";
    QTest::addRow("damaged payments") << "Payments.json!"
                                      << QStringList {"--report", "tax",        "--from", "2026-01-01",
                                                      "--to",     "2026-12-31", "--csv",  "t.csv"}
                                      << "Payments.json";
    QTest::addRow("damaged export settings")
        << "Export.json!" << QStringList {"--export", "xero", "x.csv"} << "Export.json";
    QTest::addRow("output in no folder") << QString() << QStringList {"--export", "register", "/nonexistent/r.csv"}
                                         << "/nonexistent/r.csv";
    // init() saves only invoices 1 and 2, so the number is well formed and the job fails at
    // looking it up.
    QTest::addRow("invoice not saved") << QString() << QStringList {"--export-pdf", "9", "nine.pdf"}
                                       << "Invoice 9 is not in";
}

void HeadlessJobsTest::fileProblemsNameTheFile()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    if (damage.endsWith(QLatin1Char('!'))) {
        // chopped(1) drops the mark: "Payments.json!" opens Payments.json. Opening for writing
        // empties the file, and the JSON put in stops before its first value. The file is closed
        // at the end of this block, before the program starts.
        QFile file(folder() + damage.chopped(1));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ \"1\" : ");
    } else if (!damage.isEmpty()) {
        QVERIFY(QFile::remove(folder() + damage));
    }
    // Bare output names are moved into the test's home; the absolute /nonexistent path must stay
    // as it is, since its missing folder is the point of that row.
    for (QString &argument : arguments) {
        if (argument.endsWith(QLatin1String(".csv")) || argument.endsWith(QLatin1String(".pdf"))) {
            if (!argument.startsWith(QLatin1Char('/')))
                argument = out(argument);
        }
    }
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.error.startsWith("tallyvane: ") && result.error.contains(named), qPrintable(result.error));
    // Exactly one line end, so the problem is told in a single line.
    QCOMPARE(result.error.count(QLatin1Char('\n')), 1);
}

TV_TEST_MAIN(HeadlessJobsTest)
#include "tst_headless_jobs.moc"
