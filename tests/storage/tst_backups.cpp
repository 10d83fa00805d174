#include "storage/backups.h"
#include "storage/store_error.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::WriteFileBytes;

class BackupsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

    QStringList backups() const
    {
        return QDir(m_folder + "Backups").entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void init()
    {
        m_folder = m_dir.path() + "/config/";
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(WriteFileBytes(m_folder + "Projects.json", "{ \"1\" : {} }"));
    }

    void copyHoldsTheFormerFileUnderItsTime()
    {
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3));
        const QString path = BackUpArchive(m_folder, when);
        QCOMPARE(path, m_folder + "Backups/Projects-20240209-070503.json");
        QCOMPARE(ReadFileBytes(path), QByteArray("{ \"1\" : {} }"));
        // No temporary file is left beside it.
        QCOMPARE(backups(), QStringList {"Projects-20240209-070503.json"});
    }

    void copiesWithinOneSecondAreAllKept()
    {
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3));
        BackUpArchive(m_folder, when);
        QVERIFY(WriteFileBytes(m_folder + "Projects.json", "{ \"2\" : {} }"));
        const QString second = BackUpArchive(m_folder, when);
        QCOMPARE(second, m_folder + "Backups/Projects-20240209-070503-2.json");
        QCOMPARE(ReadFileBytes(second), QByteArray("{ \"2\" : {} }"));
        QCOMPARE(ReadFileBytes(m_folder + "Backups/Projects-20240209-070503.json"), QByteArray("{ \"1\" : {} }"));
    }

    void onlyTheNewestAreKept()
    {
        QVERIFY(QDir().mkpath(m_folder + "Backups"));
        // Files that are no backups of this program stay whatever their number.
        QVERIFY(WriteFileBytes(m_folder + "Backups/notes.txt", "mine"));
        QVERIFY(WriteFileBytes(m_folder + "Backups/Projects-old.json", "mine"));
        const QDateTime start(QDate(2023, 12, 31), QTime(23, 59, 50));
        for (int i = 0; i < KeptBackups + 5; ++i)
            BackUpArchive(m_folder, start.addSecs(i));
        BackUpArchive(m_folder, start.addSecs(KeptBackups + 4)); // a second copy in the newest second
        QStringList kept = backups();
        QVERIFY(kept.removeOne("notes.txt"));
        QVERIFY(kept.removeOne("Projects-old.json"));
        QCOMPARE(kept.size(), KeptBackups);
        QVERIFY(kept.contains("Projects-20240101-000014-2.json"));
        QVERIFY(kept.contains("Projects-20240101-000014.json"));
        // The oldest kept is the one made 19 copies before the last.
        QVERIFY(kept.contains("Projects-20231231-235956.json"));
        QVERIFY(!kept.contains("Projects-20231231-235955.json"));
    }

    void failureNamesTheCopyAndChangesNothing()
    {
        QVERIFY(WriteFileBytes(m_folder + "Backups", "a file where the folder goes"));
        const QDateTime when(QDate(2024, 2, 9), QTime(7, 5, 3));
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
};

TV_TEST_MAIN(BackupsTest)
#include "tst_backups.moc"
