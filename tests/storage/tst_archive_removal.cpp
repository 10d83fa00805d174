/*
 * Checks that deleting an invoice takes exactly that member out of the archive file and leaves
 * every other byte as it was. The tests write an archive, either through the program's own save or
 * as literal text, call DeleteInvoice, and compare the file's raw bytes with an expected text.
 * Several also list the folder, so that a leftover file beside the archive fails them. They share
 * one temporary folder and one archive path, which init resets before each test function and data
 * row, so a test that makes other folders there clears them itself.
 */
#include "storage/archive.h"
#include "storage/archive_csv.h"
#include "storage/archive_list.h"
#include "storage/archive_removal.h"
#include "storage/json_config.h"
#include "support/plain_invoice_form.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

Q_DECLARE_METATYPE(std::vector<int>)

// Removing one invoice from the archive.
class ArchiveRemovalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init; failureKeepsTheArchive points it into a subfolder for the length of one row.
    QString m_archive;

    // The archive the program writes when it saves these numbers in this order.
    QByteArray savedArchive(const QList<int> &numbers)
    {
        // Without this the numbers would be added to the archive of an earlier call, and its
        // members and their order would show in the result.
        QFile::remove(m_archive);
        for (int n : numbers)
            test::SaveDatedInvoice(m_archive, n, QStringLiteral("date %1").arg(n));
        return ReadFileBytes(m_archive);
    }

private slots:
    void init()
    {
        m_archive = m_dir.filePath("Projects.json");
        QFile::remove(m_archive);
    }

    void removedAsIfNeverSaved_data()
    {
        QTest::addColumn<QList<int>>("saved");
        QTest::addColumn<int>("removed");
        // Position follows the order of saving, not the number: 3 is the first member here and 2
        // the last, so the rows cover a separator after, on both sides of and before the removed
        // member.
        QTest::addRow("first") << QList<int> {3, 1, 2} << 3;
        QTest::addRow("middle") << QList<int> {3, 1, 2} << 1;
        QTest::addRow("last") << QList<int> {3, 1, 2} << 2;
        QTest::addRow("only") << QList<int> {5} << 5;
    }

    void removedAsIfNeverSaved()
    {
        QFETCH(QList<int>, saved);
        QFETCH(int, removed);
        QList<int> rest = saved;
        rest.removeOne(removed);
        // Worked out before the full archive is saved, because both go through the same file. For
        // {3, 1, 2} without 1 it is the archive of saving 3 and then 2. An empty list would save
        // no file at all, so the emptied archive is spelled out.
        const QByteArray expected = rest.isEmpty() ? QByteArray("{}") : savedArchive(rest);
        savedArchive(saved);
        QVERIFY(DeleteInvoice(m_archive, removed));
        QCOMPARE(ReadFileBytes(m_archive), expected);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("Projects.json"));
    }

    void handWrittenArchiveKeepsEverythingElse()
    {
        // Braces, brackets and quotes inside strings and a comment must not be counted as
        // structure, and "2x" must not be taken for invoice 2.
        const QByteArray text
            = "// kept by hand\n{ '1' : { \"date\" : \"a } ' \\\" [\" }, /* note, } */ \"2\" : {\"x\" : [1, {}]},"
              " \"2x\" : 7, 'note' : 'tail' }";
        QVERIFY(WriteFileBytes(m_archive, text));
        QVERIFY(DeleteInvoice(m_archive, 2));
        // The comment in front of invoice 2 goes with it, as does one comma; single quotes and
        // spacing elsewhere stay.
        QCOMPARE(ReadFileBytes(m_archive),
                 QByteArray("// kept by hand\n{ '1' : { \"date\" : \"a } ' \\\" [\" }, \"2x\" : 7, 'note' : 'tail' }"));
        // Now the first member goes, so the comma after it has to go too.
        QVERIFY(DeleteInvoice(m_archive, 1));
        QCOMPARE(ReadFileBytes(m_archive), QByteArray("// kept by hand\n{ \"2x\" : 7, 'note' : 'tail' }"));
        // A name written with escapes is still the number it spells.
        QVERIFY(WriteFileBytes(m_archive, "{ \"\\u0033\" : {}, \"x\" : 1 }"));
        QVERIFY(DeleteInvoice(m_archive, 3));
        QCOMPARE(ReadFileBytes(m_archive), QByteArray("{ \"x\" : 1 }"));
    }

    void nothingToRemoveChangesNothing()
    {
        // With no archive the answer is false, and the attempt must not create one.
        QVERIFY(!DeleteInvoice(m_archive, 1));
        QVERIFY(!QFile::exists(m_archive));
        // A member named like the number that holds no invoice is no invoice.
        QVERIFY(WriteFileBytes(m_archive, "{ \"4\" : \"text\" }"));
        QVERIFY(!DeleteInvoice(m_archive, 4));
        QCOMPARE(ReadFileBytes(m_archive), QByteArray("{ \"4\" : \"text\" }"));
        // Text that breaks off is an error, not a plain "no such invoice", and the broken file
        // stays as it is.
        QVERIFY(WriteFileBytes(m_archive, "{ \"4\" : "));
        QVERIFY_THROWS_EXCEPTION(StoreError, DeleteInvoice(m_archive, 4));
        QCOMPARE(ReadFileBytes(m_archive), QByteArray("{ \"4\" : "));
    }

    // A refused delete says which invoice and why, and leaves the archive and its folder as they were.
    void failureKeepsTheArchive_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addRow("read-only archive") << "read-only archive";
        QTest::addRow("read-only folder") << "read-only folder";
        QTest::addRow("write refused") << "write refused";
    }

    void failureKeepsTheArchive()
    {
        QFETCH(QString, cause);
        const QString folder = m_dir.filePath("refused");
        QVERIFY(QDir().mkpath(folder));
        m_archive = folder + "/Projects.json";
        // Larger than the file size limit below, so that writing it again runs into the limit.
        PlainInvoiceForm form;
        form.setCustomerInfo(QString(256 * 1024, QChar('x')));
        SaveInvoice(m_archive, form);
        form.number = 2;
        SaveInvoice(m_archive, form);
        const QByteArray before = ReadFileBytes(m_archive);
        const QString start = QStringLiteral("Unable to delete invoice 2: ");
        // Left open at the bracket: the write refused row completes it below, while the read-only
        // folder row keeps it open and is compared by its beginning and end.
        QString expected = start + QStringLiteral("\"%1\" could not be replaced (").arg(m_archive);
        if (cause == "read-only archive") {
            QVERIFY(QFile::setPermissions(m_archive, QFile::ReadOwner));
            expected = start + QStringLiteral("\"%1\" is read-only").arg(m_archive);
        } else if (cause == "read-only folder") {
            // Permission bits do not stop root, so the delete would succeed and the row would
            // prove nothing.
            if (geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard
        // limit again. The invoice that remains holds 262144 characters, four times these 65536
        // bytes, so the rewrite cannot fit.
        const rlimit small {static_cast<rlim_t>(64 * 1024), limit.rlim_max};
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG
        // instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (cause == "write refused") {
            setrlimit(RLIMIT_FSIZE, &small);
            expected += qt_error_string(EFBIG) + ')';
        }
        // Stays empty if nothing is thrown, which fails the comparison below.
        QString message;
        try {
            DeleteInvoice(m_archive, 2);
        } catch (const StoreError &error) {
            message = error.message();
        }
        // Limit, signal handler and permissions are put back before the checks, since a failed
        // check returns at once and would leave them in force for the following tests.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(m_archive, QFile::ReadOwner | QFile::WriteOwner);

        // The system's words for a refused folder differ; they follow the file's name.
        if (expected.endsWith('('))
            QVERIFY2(message.startsWith(expected) && message.endsWith(')') && message.size() > expected.size() + 1,
                     qPrintable(message));
        else
            QCOMPARE(message, expected);
        QCOMPARE(ReadFileBytes(m_archive), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList("Projects.json"));
        QVERIFY(QDir(folder).removeRecursively());
    }

    // The archive is replaced as a save replaces it: a link stays a link and its target takes
    // the result; the file keeps its permissions; nothing is left beside it.
    void replacedWhereItLives_data()
    {
        QTest::addColumn<QString>("link"); // what Projects.json points to, or empty for a plain file
        QTest::addRow("plain file") << QString();
        QTest::addRow("absolute link") << m_dir.filePath("elsewhere/archive.json");
        // A relative target is resolved from the folder that holds the link, so this names the
        // same file as the absolute row.
        QTest::addRow("relative link") << "elsewhere/archive.json";
    }

    void replacedWhereItLives()
    {
        QFETCH(QString, link);
        // The expected bytes come first; the second call leaves the archive that the delete works
        // on.
        const QByteArray expected = savedArchive({1, 3});
        savedArchive({1, 2, 3});
        const QString elsewhere = m_dir.filePath("elsewhere");
        QVERIFY(QDir(elsewhere).removeRecursively());
        QString stored = m_archive;
        if (!link.isEmpty()) {
            stored = elsewhere + "/archive.json";
            QVERIFY(QDir().mkpath(elsewhere));
            // The real file moves away first, which frees its name for the link.
            QVERIFY(QFile::rename(m_archive, stored));
            QVERIFY(QFile::link(link, m_archive));
        }
        QVERIFY(QFile::setPermissions(stored, QFile::ReadOwner | QFile::WriteOwner));
        // Read back rather than taken from the flags just set, because Qt also reports the current
        // user's rights in the result.
        const QFile::Permissions permissions = QFileInfo(stored).permissions();

        QVERIFY(DeleteInvoice(m_archive, 2));
        QCOMPARE(ReadFileBytes(stored), expected);
        QCOMPARE(QFileInfo(m_archive).isSymLink(), !link.isEmpty());
        if (!link.isEmpty()) {
            QCOMPARE(QFileInfo(m_archive).symLinkTarget(), stored);
            QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList("archive.json"));
        }
        QCOMPARE(QFileInfo(stored).permissions(), permissions);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("Projects.json"));
        // Removes the link itself, not its target, which goes with its folder on the next line.
        QFile::remove(m_archive);
        QVERIFY(QDir(elsewhere).removeRecursively());
    }

    // The invoice's own text is handed over before the archive changes; a keeper that fails
    // stops the delete.
    void handsOverTheInvoiceFirst()
    {
        const QByteArray text = "{ \"1\" : {\"a\" : 1}, \"2\" : { \"date\" : \"x\" /* c */ }, \"3\" : {} }";
        QVERIFY(WriteFileBytes(m_archive, text));
        QStringList handed;
        // Reads the archive during the call, so a change made before the handover adds "too late"
        // to the list and fails the final comparison.
        const auto keep = [&](std::string_view invoice) {
            handed << QString::fromUtf8(invoice.data(), static_cast<qsizetype>(invoice.size()));
            if (ReadFileBytes(m_archive) != text)
                handed << "too late";
        };
        // There is no invoice 4, so the keeper must not be called.
        QVERIFY(!DeleteInvoice(m_archive, 4, keep));
        QVERIFY(handed.isEmpty());
        const auto refuse = [&](std::string_view) { throw StoreError("no room for the copy"); };
        // The refused delete runs before the successful one, as invoice 2 must still be there for
        // both.
        QVERIFY_THROWS_EXCEPTION(StoreError, DeleteInvoice(m_archive, 2, refuse));
        QCOMPARE(ReadFileBytes(m_archive), text);
        QVERIFY(DeleteInvoice(m_archive, 2, keep));
        // The text runs from brace to brace with its inner comment, without the name "2".
        QCOMPARE(handed, QStringList("{ \"date\" : \"x\" /* c */ }"));
        QCOMPARE(ReadFileBytes(m_archive), QByteArray("{ \"1\" : {\"a\" : 1}, \"3\" : {} }"));
    }
};

TV_TEST_MAIN(ArchiveRemovalTest)
#include "tst_archive_removal.moc"
