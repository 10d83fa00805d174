// What the archive holds as invoices, read by the list of invoices, the CSV export and the
// next free number, and the one rule they and deleting share.

#include "storage/archive.h"
#include "storage/archive_csv.h"
#include "storage/archive_list.h"
#include "storage/archive_removal.h"
#include "storage/json_config.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

Q_DECLARE_METATYPE(std::vector<int>)

class ArchiveListTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;

private slots:
    void init()
    {
        m_archive = m_dir.filePath("Projects.json");
        QFile::remove(m_archive);
    }

    void nextFreeNumber_data()
    {
        QTest::addColumn<std::vector<int>>("used");
        QTest::addColumn<int>("expected");
        QTest::addRow("none") << std::vector<int> {} << 1;
        QTest::addRow("gaps below stay") << std::vector<int> {5, 2} << 6;
        QTest::addRow("highest taken") << std::vector<int> {100000, 1, 2, 4} << 3;
        std::vector<int> all(100000);
        for (int n = 0; n < 100000; ++n)
            all[static_cast<std::size_t>(n)] = 100000 - n;
        QTest::addRow("all taken") << all << 0;
    }

    void nextFreeNumber()
    {
        QFETCH(std::vector<int>, used);
        QFETCH(int, expected);
        QCOMPARE(NextFreeNumber(used), expected);
    }

    // The list reads only what it shows of each invoice; every entry must be what the store reads.
    void listMatchesTheStore()
    {
        const QByteArray text = ReadFileBytes(QStringLiteral(TALLYVANE_TEST_DATA "/archive-by-hand.json"));
        QVERIFY(text.startsWith("// by hand"));
        QVERIFY(WriteFileBytes(m_archive, text));
        const std::vector<ArchiveEntry> entries = ListArchive(m_archive);
        TJSONConfig store;
        store.setFilename(m_archive);
        QList<int> numbers;
        for (const ArchiveEntry &entry : entries) {
            numbers << entry.number;
            const QString n = QString::number(entry.number);
            QCOMPARE(entry.date, store.ReadText(n + "/date", QString()));
            QCOMPARE(
                entry.customer,
                store.ReadText(n + "/customer_info", DefaultCustomerInfo).split(QRegularExpression("[\r\n]")).first());
            QStringList totals;
            store.ReadTextList(n + "/totals", totals, QString());
            QCOMPARE(entry.total, totals.value(TotalRow));
        }
        QCOMPARE(numbers, (QList<int> {1, 2, 3, 4, 5, 7}));
        QCOMPARE(entries[0].customer, QStringLiteral("Café \"Bleu\""));
        QCOMPARE(entries[1].date, QStringLiteral("it's /* not */ a comment"));
        QCOMPARE(entries[3].total, QStringLiteral("5")); // a null element is passed over
        QCOMPARE(entries[5].total, QStringLiteral("total=$9")); // as the store lists an object's members
    }

    // The CSV export reads the archive in one pass too: a row for every object member, the
    // values as the store reads them, defaults where a member is missing or holds no text.
    void csvOfAHandWrittenArchive()
    {
        QVERIFY(WriteFileBytes(m_archive, ReadFileBytes(QStringLiteral(TALLYVANE_TEST_DATA "/archive-by-hand.json"))));
        const QByteArray defaultCustomer = "\"Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:\"";
        const QByteArray expected = "Number,Date,Customer,Subtotal,Tax Total,Shipping,Total\r\n"
                                    "1,\"May 1, 2020\",\"Caf\xC3\xA9 \"\"Bleu\"\"\r\nRue 1\",a,b,c,$1.50\r\n"
                                    "2,it's /* not */ a comment,"
            + defaultCustomer + ",,,,\r\n3,20200101," + defaultCustomer
            + ",$1,$2,$3,$4\r\n"
              "4,first,\xF0\x9F\x98\x80 One line,1,true,4,5\r\n"
              "5,,"
            + defaultCustomer + ",,,,\r\n7,," + defaultCustomer + ",sub=1,tax=2,ship=3,total=$9\r\n";
        QCOMPARE(ArchiveCsv(m_archive), expected);

        // Members that are no invoice ("x", "6") have no row, as they have no place in the list.
        // The last member's row, with nothing after it.
        QVERIFY(WriteFileBytes(m_archive, "{ \"9\" : { \"date\" : \"d\" } }"));
        QVERIFY(ArchiveCsv(m_archive).endsWith("\r\n9,d," + defaultCustomer + ",,,,\r\n"));
    }

    // The list reads the archive in the load's single pass: a file the store refuses gives the
    // store's own message, and the invoice read last is completed too.
    void listOfAnyArchive_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("customer"); // of the one invoice, when the file loads
        QTest::addRow("damaged at the end") << QByteArray("{ \"1\" : { \"date\" : \"x\" } ") << QString();
        QTest::addRow("a list at the top") << QByteArray("[ { \"1\" : {} } ]") << QString();
        QTest::addRow("a name twice") << QByteArray("{ \"1\" : { \"date\" : \"a\", \"date\" : \"b\" } }") << QString();
        QTest::addRow("last, with no customer")
            << QByteArray("{ \"x\" : 1, \"2\" : { \"date\" : \"d\" } }") << QStringLiteral("Customer Name");
        QTest::addRow("last, a scalar after it")
            << QByteArray("{ \"2\" : { \"customer_info\" : \"A\\nB\" }, \"y\" : 1 }") << QStringLiteral("A");
        // The first line of a customer block however it is written.
        const auto block
            = [](const char *value) { return QByteArray("{ \"2\" : { \"customer_info\" : ") + value + " } }"; };
        QTest::addRow("no line break") << block("\"Acme\"") << QStringLiteral("Acme");
        QTest::addRow("empty") << block("\"\"") << QString();
        QTest::addRow("a line break first") << block("\"\\r\\nSecond\"") << QString();
        QTest::addRow("an escape before the line break")
            << block("\"Caf\\u00e9 \\\"Bleu\\\"\\r\\nMain St\"") << QStringLiteral("Café \"Bleu\"");
        QTest::addRow("a tab in the first line") << block("\"A\\tB\\nC\"") << QStringLiteral("A\tB");
        QTest::addRow("a line break as a code point") << block("\"Acme\\u000AMain\"") << QStringLiteral("Acme");
        QTest::addRow("single quotes") << block("'Bolt\\r\\nx'") << QStringLiteral("Bolt");
        QTest::addRow("a number") << block("42") << QStringLiteral("42");
    }

    void listOfAnyArchive()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, customer);
        QVERIFY(WriteFileBytes(m_archive, text));
        QString storeMessage;
        try {
            TJSONConfig store;
            store.setFilename(m_archive);
        } catch (const StoreError &error) {
            storeMessage = error.message();
        }
        try {
            const std::vector<ArchiveEntry> entries = ListArchive(m_archive);
            QVERIFY2(storeMessage.isEmpty(), qPrintable(storeMessage));
            QCOMPARE(entries.size(), std::size_t(1));
            QCOMPARE(entries[0].number, 2);
            QCOMPARE(entries[0].customer, customer);
        } catch (const StoreError &error) {
            QVERIFY(!storeMessage.isEmpty());
            QCOMPARE(error.message(), storeMessage);
        }
    }

    // Dates and customers that many invoices repeat are read once and shared; past the number
    // of distinct texts the list shares, each entry still shows its own.
    void repeatedAndDistinctTexts()
    {
        QByteArray text = "{";
        const int count = 12000;
        for (int n = 1; n <= count; ++n) {
            text += (n > 1 ? ", \"" : "\"") + QByteArray::number(n) + "\" : { \"date\" : \"d" + QByteArray::number(n)
                + "\", \"customer_info\" : \"" + (n % 2 ? "Acme\\r\\nMain St" : "Bolt\\nx") + "\" }";
        }
        QVERIFY(WriteFileBytes(m_archive, text + "}"));
        const std::vector<ArchiveEntry> entries = ListArchive(m_archive);
        QCOMPARE(entries.size(), std::size_t(count));
        for (int n : {1, 2, 9999, 10000, 10001, 10002, count}) {
            const ArchiveEntry &entry = entries[static_cast<std::size_t>(n - 1)];
            QCOMPARE(entry.date, QStringLiteral("d%1").arg(n));
            QCOMPARE(entry.customer, n % 2 ? QStringLiteral("Acme") : QStringLiteral("Bolt"));
        }
    }

    void archivedNumbersAreTheInvoices()
    {
        QVERIFY(WriteFileBytes(m_archive,
                               "{ \"3\" : {}, \"07\" : {}, \"x\" : {}, \"9\" : 1, \"100001\" : {}, \"1\" : {} }"));
        QCOMPARE(ArchivedNumbers(m_archive), (std::vector<int> {3, 1}));
    }

    // Only objects named by an invoice number as the archive writes it are invoices: the list,
    // the CSV, the numbers in use and deleting all go by that.
    void everyReaderAgreesWhatIsAnInvoice()
    {
        QVERIFY(WriteFileBytes(m_archive,
                               "{ \"3\" : {}, \"07\" : {}, \"x\" : {}, \"9\" : 1, \"100001\" : {}, "
                               "\"\\u0035\" : {}, \"0\" : {} }"));
        const std::vector<int> numbers {3, 5};
        QCOMPARE(ArchivedNumbers(m_archive), numbers);
        std::vector<int> listed;
        for (const ArchiveEntry &entry : ListArchive(m_archive))
            listed.push_back(entry.number);
        QCOMPARE(listed, numbers);
        const QByteArray row = ",,\"Customer Name\r\nPhone:\r\nFax:\r\nEmail:\r\nAddress:\",,,,\r\n";
        QCOMPARE(ArchiveCsv(m_archive),
                 "Number,Date,Customer,Subtotal,Tax Total,Shipping,Total\r\n3" + row + "5" + row);
        QCOMPARE(NextFreeNumber(ArchivedNumbers(m_archive)), 6);
        const QByteArray before = ReadFileBytes(m_archive);
        QVERIFY(!DeleteInvoice(m_archive, 7)); // "07" is no invoice 7
        QVERIFY(!DeleteInvoice(m_archive, 9)); // nor is a number that is not an object
        QCOMPARE(ReadFileBytes(m_archive), before);
        QVERIFY(DeleteInvoice(m_archive, 5));
        QCOMPARE(ArchivedNumbers(m_archive), std::vector<int> {3});
    }
};

TV_TEST_MAIN(ArchiveListTest)
#include "tst_archive_list.moc"
