#include "storage/archive.h"
#include "storage/json_config.h"
#include "support/plain_invoice_form.h"
#include "support/sample_invoice.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace tally;

namespace {

// The archive as it is after saving invoice 7 with this date, as save_child saves it.
QByteArray savedWith(const QString &start, const QString &scratch, const QString &date)
{
    QFile::remove(scratch);
    QFile::copy(start, scratch);
    test::SaveDatedInvoice(scratch, 7, date);
    return test::ReadFileBytes(scratch);
}

} // namespace

class AtomicSaveTest : public QObject
{
    Q_OBJECT
private slots:
    // A save killed at any moment leaves either the former archive or the new one, whole.
    void killedSavesLeaveOldOrNew()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("Projects.json");
        {
            TJSONConfig store;
            store.setFilename(archive);
            store.setFormatted(true);
            for (int n = 1; n <= 3000; ++n) {
                const QString key = QString::number(n);
                store.WriteText(key + "/date", "start");
                store.WriteText(key + "/customer_info", "Customer " + key + "\r\nSome Street " + key);
                store.WriteTextList(key + "/items/item_column", {"Items", "Bolts", "Nuts", "Washers"});
                store.WriteTextList(key + "/totals", {"$1.00", "$0.05", "$0.00", "$1.05"});
            }
            store.Flush();
        }
        const QString start = dir.filePath("start.json");
        QVERIFY(QFile::copy(archive, start));
        const QString scratch = dir.filePath("scratch.json");
        const QList<QByteArray> whole {test::ReadFileBytes(start), savedWith(start, scratch, "A"),
                                       savedWith(start, scratch, "B")};
        QFile::remove(scratch);

        // How long one save takes here, to spread the kills over a few saves.
        QElapsedTimer timer;
        timer.start();
        savedWith(start, scratch, "A");
        const int saveMs = qMax<int>(2, static_cast<int>(timer.elapsed()));
        QFile::remove(scratch);

        int sawNew = 0;
        for (int round = 0; round < 100; ++round) {
            QProcess child;
            child.start(SAVE_CHILD, {archive});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QVERIFY(child.waitForReadyRead(30000));
            QThread::usleep(QRandomGenerator::global()->bounded(static_cast<quint32>(saveMs * 3000)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QByteArray now = test::ReadFileBytes(archive);
            const int which = static_cast<int>(whole.indexOf(now));
            QVERIFY2(which >= 0, qPrintable(QString("round %1: the archive is neither old nor new").arg(round)));
            sawNew += which > 0 ? 1 : 0;
            PlainInvoiceForm form;
            form.number = 7;
            LoadInvoice(archive, form);
            QVERIFY(QStringList({"start", "A", "B"}).contains(form.dateText()));
        }
        QVERIFY(sawNew > 0);
        // Nothing but the archive and the reference copy remain, or temporary files of killed saves.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(name == "Projects.json" || name == "start.json" || name.startsWith("Projects.json."),
                     qPrintable(name));
    }

    // A write that the disk refuses part way (here the process's file size limit, which fails
    // a write as a full disk does) gives the user's message and leaves the former archive whole.
    void refusedWriteKeepsTheFormerArchive()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("Projects.json");
        PlainInvoiceForm form;
        form.number = 3;
        SaveInvoice(archive, form);
        const QByteArray former = test::ReadFileBytes(archive);
        QVERIFY(!former.isEmpty());

        form.number = 4;
        form.setCustomerInfo(QString(256 * 1024, QChar('x')));
        rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small {static_cast<rlim_t>(64 * 1024), limit.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            SaveInvoice(archive, form);
        } catch (const StoreError &e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(message, QString("Unable to create file \"%1\"").arg(archive));
        QCOMPARE(test::ReadFileBytes(archive), former);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("Projects.json"));
        // With room again the same save goes through.
        SaveInvoice(archive, form);
        PlainInvoiceForm loaded;
        loaded.number = 4;
        LoadInvoice(archive, loaded);
        QCOMPARE(loaded.customerInfo(), form.customerInfo());
    }
};

TV_TEST_MAIN(AtomicSaveTest)
#include "tst_atomic_save.moc"
