#include "storage/archive_list.h"
#include "storage/archive_lock.h"
#include "storage/store_error.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <numeric>

using namespace tally;

namespace {

// What a holder on this machine is called in the question.
QString HolderHere(qint64 pid)
{
    const QString process = QStringLiteral("process %1").arg(pid);
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? process : host + ", " + process;
}

// A second copy of the program, started with these arguments and past its first line of output.
bool StartChild(QProcess &child, const QStringList &arguments, const QByteArray &firstLine)
{
    child.start(SAVE_CHILD, arguments);
    if (!child.waitForStarted() || !child.waitForReadyRead(30000))
        return false;
    return child.readLine().trimmed() == firstLine;
}

} // namespace

class ArchiveLockTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

    QString lockFile() const { return m_folder + "Projects.json.lock"; }

private slots:
    void init()
    {
        m_folder = m_dir.path() + "/config/";
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
    }

    // A second holder, here in the same process, waits the whole time and then asks; its answers decide.
    void heldLockWaitsThenAsks_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("releasedAt"); // the question at which the first holder lets go; -1 never
        QTest::addColumn<bool>("taken");
        QTest::addRow("no") << QList<bool> {false} << -1 << false;
        QTest::addRow("yes, then no") << QList<bool> {true, false} << -1 << false;
        QTest::addRow("yes once it was let go") << QList<bool> {true} << 0 << true;
    }

    void heldLockWaitsThenAsks()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, releasedAt);
        QFETCH(bool, taken);
        auto first = std::make_unique<ArchiveLock>(m_folder);
        QVERIFY(first->acquire({}));
        QVERIFY(first->isHeld());
        QCOMPARE(first->lockFilePath(), lockFile());

        ArchiveLock second(m_folder);
        QStringList asked;
        const int waitMs = 300;
        QElapsedTimer timer;
        timer.start();
        const bool got = second.acquire(
            [&](const QString &holder) {
                if (asked.size() == releasedAt)
                    first.reset();
                asked << holder;
                return answers.value(asked.size() - 1, false);
            },
            waitMs);
        QCOMPARE(got, taken);
        QCOMPARE(second.isHeld(), taken);
        QCOMPARE(asked, QStringList(answers.size(), HolderHere(QCoreApplication::applicationPid())));
        QVERIFY2(timer.elapsed() >= waitMs * answers.size(), qPrintable(QString::number(timer.elapsed())));
    }

    void releasedWhenItGoes()
    {
        {
            ArchiveLock lock(m_folder);
            QVERIFY(lock.acquire({}));
            QVERIFY(QFile::exists(lockFile()));
        }
        QVERIFY(!QFile::exists(lockFile()));
        ArchiveLock again(m_folder);
        QVERIFY(again.acquire({}, 0));
        again.release();
        QVERIFY(!again.isHeld());
        QVERIFY(!QFile::exists(lockFile()));
    }

    // A lock left by a copy that died is taken over at once; a living copy's is only asked about.
    void lockOfAnotherCopy_data()
    {
        QTest::addColumn<bool>("died");
        QTest::addRow("its copy died") << true;
        QTest::addRow("its copy runs") << false;
    }

    void lockOfAnotherCopy()
    {
        QFETCH(bool, died);
        QProcess other;
        QVERIFY(StartChild(other, {"--hold-lock", m_folder}, "locked"));
        const qint64 pid = other.processId();
        if (died) {
            other.kill();
            QVERIFY(other.waitForFinished(30000));
            QVERIFY(QFile::exists(lockFile()));
        }
        ArchiveLock lock(m_folder);
        QStringList asked;
        QElapsedTimer timer;
        timer.start();
        const bool got = lock.acquire(
            [&](const QString &holder) {
                asked << holder;
                return false;
            },
            300);
        other.kill();
        other.waitForFinished(30000);
        QCOMPARE(got, died);
        QCOMPARE(asked, died ? QStringList() : QStringList(HolderHere(pid)));
        if (died)
            QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));
    }

    void lockFileThatCannotBeMade()
    {
        const QString missing = m_folder + "missing/";
        ArchiveLock lock(missing);
        try {
            lock.acquire([](const QString &) { return true; });
            QFAIL("no error");
        } catch (const StoreError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to create file \"%1Projects.json.lock\"").arg(missing));
        }
        QVERIFY(!lock.isHeld());
    }

    // Two copies saving at the same time, each loading the archive under the lock: every
    // invoice of both is in the archive, whole.
    void twoCopiesSavingAtOnceLoseNothing()
    {
        QProcess low;
        QProcess high;
        QVERIFY(StartChild(low, {"--locked-saves", m_folder, "1", "200"}, "ready"));
        QVERIFY(StartChild(high, {"--locked-saves", m_folder, "201", "400"}, "ready"));
        for (QProcess *copy : {&low, &high}) {
            copy->write("go\n");
            QVERIFY(copy->waitForBytesWritten(30000));
        }
        for (QProcess *copy : {&low, &high}) {
            QVERIFY(copy->waitForFinished(120000));
            QVERIFY2(copy->exitStatus() == QProcess::NormalExit && copy->exitCode() == 0,
                     copy->readAllStandardError().constData());
        }
        QVERIFY(!QFile::exists(lockFile()));

        const std::vector<int> numbers = ArchivedNumbers(m_folder + "Projects.json");
        std::vector<int> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(400);
        std::iota(all.begin(), all.end(), 1);
        QCOMPARE(sorted, all);
        // The archive keeps the order of first saves: runs from both copies taking turns show
        // that they really saved at the same time.
        int runs = 0;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            runs += i == 0 || (numbers[i] > 200) != (numbers[i - 1] > 200) ? 1 : 0;
        QVERIFY2(runs > 2, qPrintable(QStringLiteral("%1 runs").arg(runs)));
        for (const ArchiveEntry &entry : ListArchive(m_folder + "Projects.json"))
            QCOMPARE(entry.date, QStringLiteral("date %1").arg(entry.number));
    }
};

TV_TEST_MAIN(ArchiveLockTest)
#include "tst_archive_lock.moc"
