/*
 * Feeds ReadInvoiceDate one text and one locale at a time and compares the date it returns. The
 * table slot fills the rows, and Qt Test then runs the checking slot once per row. Rows with a
 * real date must be read, in the locale's own forms, in English or in ISO; rows with QDate() must
 * be refused with a null date.
 */
#include "books/invoice_date.h"

#include <QTest>

using namespace tally;

class TestInvoiceDate : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheDateBoxHolds_data();
    void readsWhatTheDateBoxHolds();
};

void TestInvoiceDate::readsWhatTheDateBoxHolds_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    // A day above 12 cannot pass for a month, so a text read in the wrong order fails instead of
    // giving another valid date.
    const QDate day(2026, 12, 16);
    // The calendar's text in the locale and in English, ISO, and the locale's short format.
    QTest::addRow("en calendar") << "en_US"
                                 << "December 16, 2026" << day;
    // Qt reads a two-digit year as 19yy by default, so 26 has to be brought to 2026 here and in
    // the German short row.
    QTest::addRow("en short") << "en_US"
                              << "12/16/26" << day;
    QTest::addRow("en short, four-digit year") << "en_US"
                                               << "12/16/2026" << day;
    QTest::addRow("en ISO") << "en_US"
                            << "2026-12-16" << day;
    QTest::addRow("en blanks around") << "en_US"
                                      << "  December 16, 2026 " << day;
    QTest::addRow("de calendar") << "de_DE"
                                 << "Dezember 16, 2026" << day;
    QTest::addRow("de calendar in English") << "de_DE"
                                            << "December 16, 2026" << day;
    QTest::addRow("de short") << "de_DE"
                              << "16.12.26" << day;
    QTest::addRow("de short, four-digit year") << "de_DE"
                                               << "16.12.2026" << day;
    QTest::addRow("fr calendar") << "fr_FR"
                                 << "décembre 16, 2026" << day;
    QTest::addRow("fr short") << "fr_FR"
                              << "16/12/2026" << day;
    QTest::addRow("fr ISO") << "fr_FR"
                            << "2026-12-16" << day;
    QTest::addRow("leap day") << "en_US"
                              << "February 29, 2024" << QDate(2024, 2, 29);

    QTest::addRow("empty") << "en_US"
                           << "" << QDate();
    QTest::addRow("words") << "en_US"
                           << "next Tuesday" << QDate();
    QTest::addRow("no such day") << "en_US"
                                 << "February 30, 2026" << QDate();
    QTest::addRow("ISO with time") << "en_US"
                                   << "2026-12-16T10:00" << QDate();
    // US order takes 16 as the month, which does not exist; the reader must not then try the parts
    // the other way round.
    QTest::addRow("day and month swapped for the locale") << "en_US"
                                                          << "16/12/26" << QDate();
    // English month names are accepted under de_DE, but German ones are not accepted under en_US.
    QTest::addRow("German month in English locale") << "en_US"
                                                    << "Dezember 16, 2026" << QDate();
}

void TestInvoiceDate::readsWhatTheDateBoxHolds()
{
    QFETCH(QString, localeName);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(ReadInvoiceDate(text, QLocale(localeName)), expected);
}

QTEST_GUILESS_MAIN(TestInvoiceDate)
#include "tst_invoice_date.moc"
