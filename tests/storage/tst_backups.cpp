/*
 * Tests how the program keeps copies of its archive and of invoices it deletes. Each test starts
 * from a fresh configuration folder holding a one-invoice Projects.json, calls BackUpArchive, or
 * DeleteInvoice with BackUpDeletedInvoice in its callback, and then compares file names and bytes
 * on disk. The time of a copy is passed in as an argument, so the stamps in the names are exact
 * and can be written out as expected values. Rotation is checked from a table of existing names, a
 * moment, the new name and the names that must go.
 */
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "storage/archive_lock.h"
#include "storage/archive_removal.h"
#include "storage/backups.h"
#include "storage/json_config.h"
#include "storage/store_error.h"
#include "support/plain_invoice_form.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

namespace {

// The stamp is UTC in the form yyyyMMdd-HHmmss, with a number behind it for further copies of the
// same second.
QString CopyName(const QString &stamp)
{
    return QStringLiteral("Projects-%1.json").arg(stamp);
}

// Takes the list by value, so the caller's order survives and can be compared with the sorted one.
QStringList Sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Invoice n, different from every other in each block the store keeps.
void FillInvoice(PlainInvoiceForm &form, int n)
{
    form.number = n;
    form.setDateText(QStringLiteral("March %1, 2024").arg(n));
    form.setCustomerInfo(QStringLiteral("Customer %1\r\nStreet %1").arg(n));
    form.items.setCell(0, 1, QStringLiteral("Item %1").arg(n));
    form.items.setCell(1, 1, QString::number(n));
    form.setFinalText(QStringLiteral("Thanks, %1").arg(n));
}

} // namespace

class BackupsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Ends in a slash, so file names are appended to it directly.
    QString m_folder;

    // Lists files only, so the folder Deleted inside Backups does not show up among the copies of
    // the archive.
    QStringList backups() const
    {
        return QDir(m_folder + "Backups").entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The archive the program writes when it saves just invoice n.
    QByteArray archiveOf(int n)
    {
        const QString scratch = m_dir.filePath("alone.json");
        // SaveInvoice adds to an archive that is already there, so a file left by an earlier call
        // would bring its invoices into the result.
        QFile::remove(scratch);
        PlainInvoiceForm form;
        FillInvoice(form, n);
        SaveInvoice(scratch, form);
        return ReadFileBytes(scratch);
    }

private slots:
    // Qt Test runs this before every test function and every data row, but after the _data
    // function has filled its table. The _data functions therefore cannot rely on m_folder and put
    // their scratch files straight into m_dir.
    void init()
    {
        m_folder = m_dir.path() + "/config/";
        // Two tests leave a plain file where a folder belongs; without this removal it would block
        // the folders that later tests make.
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(WriteFileBytes(m_folder + "Projects.json", "{ \"1\" : {} }"));
    }

    // The name carries UTC, not the clock time of the given zone: 12:05:03 less five hours is
    // 07:05:03.
    void copyHoldsTheFormerFileUnderItsUtcTime()
    {
        // 12:05:03 five hours east of Greenwich.
        const QDateTime when(QDate(2024, 2, 9), QTime(12, 5, 3), Qt::OffsetFromUTC, 5 * 3600);
        const QString path = BackUpArchive(m_folder, when);
        QCOMPARE(path, m_folder + "Backups/Projects-20240209-070503.json");
        QCOMPARE(ReadFileBytes(path), QByteArray("{ \"1\" : {} }"));
        // No temporary file is left beside it.
        QCOMPARE(backups(), QStringList {"Projects-20240209-070503.json"});
    }

    // Every copy within one second is kept, and the names sort as text in the order the copies were made.
    void copiesWithinOneSecondSortInOrder()
    {
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3), Qt::UTC);
        QStringList made;
        for (int i = 1; i <= 12; ++i) {
            // Each round gives the archive other contents, so the last loop can tell which copy
            // was made in which round.
            QVERIFY(WriteFileBytes(m_folder + "Projects.json", QByteArray::number(i)));
            made << QFileInfo(BackUpArchive(m_folder, when)).fileName();
        }
        // A new second starts again without a number. Its last digit, 4 against 3, decides the
        // order before any suffix is compared.
        made << QFileInfo(BackUpArchive(m_folder, when.addSecs(1))).fileName();
        QCOMPARE(made.first(), QStringLiteral("Projects-20240209-070503.json"));
        QCOMPARE(made.at(1), QStringLiteral("Projects-20240209-070503_02.json"));
        QCOMPARE(made.at(11), QStringLiteral("Projects-20240209-070503_12.json"));
        QCOMPARE(made.last(), QStringLiteral("Projects-20240209-070504.json"));
        // The first copy has no number and still sorts first, because "." comes before "_" in
        // ASCII. The two digits put _10 behind _09.
        QCOMPARE(Sorted(made), made);
        // All 13 copies are still there, as 13 is below the 20 that rotation keeps in any case.
        QCOMPARE(backups(), made);
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(ReadFileBytes(m_folder + "Backups/" + made.at(i - 1)), QByteArray::number(i));
    }

    // Which copies a new copy leaves: the 20 newest and the newest of each of the last 14 UTC
    // days, ordered by the stamps in their names.
    void rotation_data()
    {
        QTest::addColumn<QStringList>("existing"); // oldest first
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("made");
        // The part of "existing" that the new copy must push out; the rest has to stay.
        QTest::addColumn<QStringList>("gone");

        QStringList existing;
        QStringList gone;
        const QDate march10(2024, 3, 10);
        // i * 100 padded to four digits gives minutes and seconds: 0 becomes 080000 and 24 becomes
        // 082400, one copy a minute.
        for (int i = 0; i < 25; ++i)
            existing << CopyName(QStringLiteral("20240310-08%1").arg(i * 100, 4, 10, QLatin1Char('0')));
        // With the new copy there are 26 of one day. The 20 newest stay, so the six from 080000 to
        // 080500 go.
        QTest::addRow("20 newest of one day") << existing << QDateTime(march10, QTime(9, 0), Qt::UTC)
                                              << CopyName("20240310-090000") << existing.mid(0, 6);

        // Three copies a day from February 20 to March 10, and a fourth on March 10.
        existing.clear();
        gone.clear();
        // Twenty days, as 2024 has a February 29. The 20 newest are four copies of March 10, three
        // each of March 5 to 9, and the 18:00 copy of March 4. The 14 days run from February 26 to
        // March 10, so before March 5 only the 18:00 copies of those days stay.
        for (QDate day(2024, 2, 20); day <= march10; day = day.addDays(1)) {
            const QString date = day.toString("yyyyMMdd");
            existing << CopyName(date + "-090000") << CopyName(date + "-120000") << CopyName(date + "-180000");
            if (day < QDate(2024, 2, 26))
                gone << CopyName(date + "-180000"); // older than 14 days
            if (day < QDate(2024, 3, 5))
                gone << CopyName(date + "-090000") << CopyName(date + "-120000"); // not their day's newest
        }
        QTest::addRow("newest of each of 14 days")
            << existing << QDateTime(march10, QTime(20, 0), Qt::UTC) << CopyName("20240310-200000") << gone;

        // 00:30 on March 10 in UTC is still March 9 five hours west of it: the days are UTC days.
        existing.clear();
        existing << CopyName("20240225-235959") << CopyName("20240226-000000") << CopyName("20240226-000001");
        for (int i = 0; i < 25; ++i)
            existing << CopyName(QStringLiteral("20240309-2300%1").arg(i, 2, 10, QLatin1Char('0')));
        // Counted from March 10, the 14th day back is February 26, whose newest copy stays at
        // index 2. Index 0 is a day too old and index 1 is not its day's newest. Counted from the
        // local March 9, the window would reach February 25 and index 0 would stay. Indexes 3 to 8
        // are the six copies beyond the 20 newest.
        gone = existing.mid(0, 2) + existing.mid(3, 6);
        QTest::addRow("UTC days") << existing
                                  << QDateTime(QDate(2024, 3, 9), QTime(19, 30), Qt::OffsetFromUTC, -5 * 3600)
                                  << CopyName("20240310-003000") << gone;

        // Numbered copies of one second, past 9 and in the form of earlier versions ("-2").
        existing.clear();
        existing << CopyName("20240309-080000") << CopyName("20240309-080000-2");
        existing << CopyName("20240310-080000");
        for (int count = 2; count <= 21; ++count)
            existing << CopyName(QStringLiteral("20240310-080000_%1").arg(count, 2, 10, QLatin1Char('0')));
        // The new copy and _21 down to _03 make up the 20 newest. For March 9 the copy "-2" counts
        // as the newer one and stays, although as text it sorts before the name without a number,
        // "-" coming before ".".
        gone = QStringList {CopyName("20240309-080000"), CopyName("20240310-080000"), CopyName("20240310-080000_02")};
        QTest::addRow("numbered copies") << existing << QDateTime(march10, QTime(9, 0), Qt::UTC)
                                         << CopyName("20240310-090000") << gone;
    }

    void rotation()
    {
        QFETCH(QStringList, existing);
        QFETCH(QDateTime, now);
        QFETCH(QString, made);
        QFETCH(QStringList, gone);
        QVERIFY(QDir().mkpath(m_folder + "Backups/Deleted"));
        // File times run against the names, so that ordering by them would keep the wrong copies.
        const QDateTime time(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // The copy that is oldest by name gets the newest file time, one minute apart from the
        // next.
        for (qsizetype i = 0; i < existing.size(); ++i) {
            QFile file(m_folder + "Backups/" + existing.at(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(time.addSecs(-i * 60), QFileDevice::FileModificationTime));
        }
        // Files that are no copies of the archive stay, whatever their names and number.
        const QStringList others {"notes.txt", "Projects-old.json", "Projects-20240101-000000.json.part"};
        for (const QString &name : others)
            QVERIFY(WriteFileBytes(m_folder + "Backups/" + name, "mine"));
        // Kept invoices lie one folder deeper, and rotation must not reach them however old their
        // stamps are.
        const QString deleted = m_folder + "Backups/Deleted/invoice-3-20200101-000000.json";
        QVERIFY(WriteFileBytes(deleted, "{}"));

        QCOMPARE(QFileInfo(BackUpArchive(m_folder, now)).fileName(), made);
        QStringList kept = existing + others + QStringList(made);
        // removeOne gives false for a name that is not in the list, so a mistyped row in the table
        // fails here.
        for (const QString &name : gone)
            QVERIFY(kept.removeOne(name));
        QCOMPARE(Sorted(backups()), Sorted(kept));
        QVERIFY(QFile::exists(deleted));
    }

    // A plain file named Backups keeps the folder from being made. The error still names the copy
    // that was wanted, and both files keep their bytes.
    void failureNamesTheCopyAndChangesNothing()
    {
        QVERIFY(WriteFileBytes(m_folder + "Backups", "a file where the folder goes"));
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3), Qt::UTC);
        try {
            BackUpArchive(m_folder, when);
            QFAIL("no error");
        } catch (const StoreError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Unable to create file \"%1Backups/Projects-20240209-070503.json\"").arg(m_folder));
        }
        QCOMPARE(ReadFileBytes(m_folder + "Backups"), QByteArray("a file where the folder goes"));
        QCOMPARE(ReadFileBytes(m_folder + "Projects.json"), QByteArray("{ \"1\" : {} }"));
    }

    // A deleted invoice is kept alone in the layout the program saves it in, whatever the
    // layout of the archive it came from.
    void deletedInvoiceKeptAlone_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QByteArray>("expected");
        QByteArray saved;
        {
            // Three invoices go into one archive, and the expected result is the file that saving
            // invoice 2 alone gives.
            const QString scratch = m_dir.filePath("three.json");
            QFile::remove(scratch);
            for (int n : {1, 2, 3}) {
                PlainInvoiceForm form;
                FillInvoice(form, n);
                SaveInvoice(scratch, form);
            }
            saved = ReadFileBytes(scratch);
        }
        QTest::addRow("saved by the program") << saved << archiveOf(2);

        // The expected bytes come from writing the same values through the store. The row's text
        // has real comments, which must go, and a comment look-alike inside a string, which must
        // stay.
        TJSONConfig store;
        store.setFilename(m_dir.filePath("by-hand.json"));
        store.setFormatted(true);
        store.WriteText("2/date", "it's /* not */ a comment");
        store.WriteTextList("2/items/item_column", {"Items", "Bolts"});
        store.WriteBoolean("2/show_tax_summary", false);
        store.Flush();
        QTest::addRow("written by hand") << QByteArray(
            "// mine\n{ \"1\" : {}, '2' : { 'date' : \"it's /* not */ a comment\", /* a note */\n"
            "\"items\" : { \"item_column\" : [ 'Items', \"Bolts\" ] }, \"show_tax_summary\":false }}")
                                         << ReadFileBytes(m_dir.filePath("by-hand.json"));
    }

    void deletedInvoiceKeptAlone()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QByteArray, expected);
        const QString file = m_folder + "Projects.json";
        QVERIFY(WriteFileBytes(file, archive));
        const QDateTime when(QDate(2024, 2, 9), QTime(12, 5, 3), Qt::OffsetFromUTC, 5 * 3600);
        QStringList kept;
        // The view owns no text, so both copies are written while the callback runs. The second
        // falls in the same second and gets the suffix _02.
        QVERIFY(DeleteInvoice(file, 2, [&](std::string_view invoice) {
            kept << BackUpDeletedInvoice(m_folder, 2, invoice, when);
            kept << BackUpDeletedInvoice(m_folder, 2, invoice, when);
        }));
        QCOMPARE(kept,
                 QStringList({m_folder + "Backups/Deleted/invoice-2-20240209-070503.json",
                              m_folder + "Backups/Deleted/invoice-2-20240209-070503_02.json"}));
        QCOMPARE(ReadFileBytes(kept.first()), expected);
        QCOMPARE(ReadFileBytes(kept.last()), expected);
    }

    // The error thrown inside the callback passes through DeleteInvoice to the caller, and the
    // invoice stays in the archive because it could not be kept.
    void deletedInvoiceThatCannotBeKeptStopsTheDelete()
    {
        QVERIFY(QDir().mkpath(m_folder + "Backups"));
        QVERIFY(WriteFileBytes(m_folder + "Backups/Deleted", "a file where the folder goes"));
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3), Qt::UTC);
        try {
            DeleteInvoice(m_folder + "Projects.json", 1,
                          [&](std::string_view invoice) { BackUpDeletedInvoice(m_folder, 1, invoice, when); });
            QFAIL("no error");
        } catch (const StoreError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Unable to create file \"%1Backups/Deleted/invoice-1-20240209-070503.json\"")
                         .arg(m_folder));
        }
        QCOMPARE(ReadFileBytes(m_folder + "Projects.json"), QByteArray("{ \"1\" : {} }"));
    }

    // Deleting 25 invoices one by one, as a run of the program does: one copy of the whole
    // archive before the first delete, then each invoice kept alone as it goes, every delete
    // under the lock. Every deleted invoice can be brought back.
    void everyDeletedInvoiceCanBeBroughtBack()
    {
        const QString archive = m_folder + "Projects.json";
        // The archive from init already holds an empty invoice 1; removing it leaves just the 30
        // saved here.
        QVERIFY(QFile::remove(archive));
        for (int n = 1; n <= 30; ++n) {
            PlainInvoiceForm form;
            FillInvoice(form, n);
            SaveInvoice(archive, form);
        }
        const QByteArray before = ReadFileBytes(archive);
        const QDateTime start(QDate(2024, 3, 10), QTime(8, 0), Qt::UTC);
        const QString copy = BackUpArchive(m_folder, start);
        QStringList kept;
        for (int n = 1; n <= 25; ++n) {
            // The lock object lives for one turn of the loop, so it spans one delete together with
            // the copy made in its callback.
            ArchiveLock lock(m_folder);
            QVERIFY(lock.acquire({}));
            // Integer division puts two invoices into one second, such as 2 and 3 at 08:00:01.
            // Their names still differ by the invoice number, so no suffix is expected.
            const QDateTime now = start.addSecs(n / 2);
            QVERIFY(DeleteInvoice(archive, n, [&](std::string_view invoice) {
                kept << BackUpDeletedInvoice(m_folder, n, invoice, now);
            }));
        }

        // Keeping deleted invoices adds no file to Backups itself, so the one copy of the whole
        // archive is not rotated out.
        QCOMPARE(backups(), QStringList(QFileInfo(copy).fileName()));
        QCOMPARE(ReadFileBytes(copy), before);
        QCOMPARE(ArchivedNumbers(archive), (std::vector<int> {26, 27, 28, 29, 30}));
        QCOMPARE(QDir(m_folder + "Backups/Deleted").entryList(QDir::Files).size(), 25);
        for (int n = 1; n <= 25; ++n) {
            const QString file = kept.at(n - 1);
            QCOMPARE(QFileInfo(file).fileName(),
                     QStringLiteral("invoice-%1-%2.json").arg(n).arg(start.addSecs(n / 2).toString("yyyyMMdd-HHmmss")));
            QCOMPARE(ArchivedNumbers(file), std::vector<int> {n});
            PlainInvoiceForm loaded;
            // LoadInvoice takes no number of its own, so the form must carry it before the call.
            loaded.number = n;
            QVERIFY(LoadInvoice(file, loaded));
            PlainInvoiceForm original;
            FillInvoice(original, n);
            QVERIFY2(SameSavedInvoice(loaded, original), qPrintable(file));
            QCOMPARE(ReadFileBytes(file), archiveOf(n));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here as
// well.
TV_TEST_MAIN(BackupsTest)
#include "tst_backups.moc"
