#include "app/main_window.h"
#include "storage/settings.h"
#include "storage/store_error.h"
#include "support/fake_printer.h"
#include "support/scripted_prompts.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace tally;
using tally::test::ReadFileBytes;
using tally::test::ScriptedPrompts;
using tally::test::WriteFileBytes;

namespace {

// Every file under folder, by its path below it, with its bytes.
QMap<QString, QByteArray> FilesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFileBytes(path));
    }
    return files;
}

QString SystemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// Saving onto a disk that is full, for real: a small tmpfs is mounted for this test, holds the
// configuration folder and is filled up with a file. A save that cannot be written whole must
// say so and leave every file as it was, and the program must save again once there is room.
// Mounting needs root, as CI runs the tests; anyone else gets a skip that says so.
class FullDiskTest : public QObject
{
    Q_OBJECT

    QString m_mountPoint;
    bool m_mounted = false;
    QString m_folder;
    QString m_filler;
    ScriptedPrompts m_prompts;
    FakePrinter m_printer;
    std::unique_ptr<TMainForm> m_form;

    void unmount()
    {
        m_form.reset();
        if (m_mounted && ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH) == 0)
            m_mounted = false;
    }

    // Fills the disk up to `room` free bytes, in whole pages.
    void fillLeaving(qint64 room)
    {
        const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY2(fd >= 0, qPrintable(SystemError("filler")));
        const QByteArray chunk(64 * 1024, 'x');
        qint64 size = 0;
        for (;;) {
            const ssize_t written = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (written <= 0)
                break;
            size += written;
        }
        const bool full = errno == ENOSPC;
        const bool shrunk = ::ftruncate(fd, qMax<qint64>(0, size - room)) == 0;
        ::close(fd);
        QVERIFY2(full, qPrintable(SystemError("filling the disk")));
        QVERIFY(shrunk);
        struct statvfs disk
        {
        };
        QVERIFY(::statvfs(QFile::encodeName(m_mountPoint).constData(), &disk) == 0);
        QVERIFY2(qint64(disk.f_bavail) * qint64(disk.f_frsize) <= room,
                 qPrintable(QStringLiteral("%1 bytes free").arg(qint64(disk.f_bavail) * qint64(disk.f_frsize))));
    }

    void saveWithTheButton() { QTest::mouseClick(m_form->findChild<QPushButton *>("SaveBtn"), Qt::LeftButton); }

    // An invoice with all its item lines filled, so the archive is many pages long.
    void typeInvoice(int number, const QString &customer)
    {
        m_form->setInvoiceNumber(number);
        m_form->setCustomerInfo(customer);
        for (int row = 1; row <= MaxItems; ++row) {
            m_form->itemsGrid().setCell(
                ItemDescriptionCol, row,
                QStringLiteral("Item %1 of invoice %2, described at some length").arg(row).arg(number));
            m_form->itemsGrid().setCell(ItemAmountCol, row, QStringLiteral("$%1.25").arg(row));
        }
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("saving onto a full disk is tested as root only (it mounts a small tmpfs); CI runs it as root");
        QApplication::setQuitOnLastWindowClosed(false);

        // A mount namespace of this process's own: the tmpfs is never seen outside the test,
        // and it goes away with the process even if the test crashes before its cleanup.
        QVERIFY2(::unshare(CLONE_NEWNS) == 0, qPrintable(SystemError("unshare")));
        QVERIFY2(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
                 qPrintable(SystemError("private mounts")));
        m_mountPoint = QDir::homePath() + QStringLiteral("/full-disk");
        QVERIFY(QDir().mkpath(m_mountPoint));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=1m,mode=0700")
                     == 0,
                 qPrintable(SystemError("mounting a tmpfs")));
        m_mounted = true;
        m_folder = m_mountPoint + QStringLiteral("/Tallyvane/");
        m_filler = m_mountPoint + QStringLiteral("/filler");
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(WriteFileBytes(m_folder + "User.json", "{ \"User\" : { \"AgreesToTerms\" : true } }"));

        m_form = std::make_unique<TMainForm>(m_prompts, m_printer, m_folder);
        m_form->show();
        QTRY_VERIFY(!m_form->firstActivationPending());
        // Two invoices, the second save replacing the archive, and the window's settings.
        typeInvoice(1, QStringLiteral("First customer"));
        saveWithTheButton();
        typeInvoice(2, QStringLiteral("Second customer"));
        saveWithTheButton();
        SaveSettings(m_folder, *m_form, m_form->printerFont(), m_printer.printerName());
        QCOMPARE(m_prompts.asked, QStringList());
        QVERIFY(QFile::exists(m_folder + "Settings.json"));
    }

    void cleanupTestCase() { unmount(); }

    // Each case starts with room on the disk, whatever the one before left.
    void init()
    {
        if (QFile::exists(m_filler))
            QVERIFY(QFile::remove(m_filler));
    }

    void savingOntoAFullDiskChangesNothing_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("number");
        QTest::addRow("no room at all") << qint64(0) << 10;
        // The new archive and settings get partly written before the disk is full.
        QTest::addRow("room for part of the files") << qint64(4096) << 11;
    }

    void savingOntoAFullDiskChangesNothing()
    {
        QFETCH(qint64, room);
        QFETCH(int, number);
        const QString archive = m_folder + "Projects.json";
        const QString settings = m_folder + "Settings.json";
        QVERIFY(QFileInfo(archive).size() > 2 * room);
        QVERIFY(QFileInfo(settings).size() > 2 * room);
        typeInvoice(number, QStringLiteral("Typed while the disk is full"));
        const QMap<QString, QByteArray> before = FilesUnder(m_folder);
        m_prompts.asked.clear();

        fillLeaving(room);
        saveWithTheButton();
        QCOMPARE(m_prompts.asked, QStringList {QStringLiteral("message: Unable to create file \"%1\"").arg(archive)});
        QString settingsError;
        try {
            SaveSettings(m_folder, *m_form, m_form->printerFont(), m_printer.printerName());
        } catch (const StoreError &error) {
            settingsError = error.message();
        }
        QCOMPARE(settingsError, QStringLiteral("Unable to create file \"%1\"").arg(settings));
        const QMap<QString, QByteArray> after = FilesUnder(m_folder);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));

        // With room again the same window saves, and the invoice is there to load.
        QVERIFY(QFile::remove(m_filler));
        m_prompts.asked.clear();
        saveWithTheButton();
        SaveSettings(m_folder, *m_form, m_form->printerFont(), m_printer.printerName());
        QCOMPARE(m_prompts.asked, QStringList());
        m_form->setInvoiceNumber(1);
        QCOMPARE(m_form->customerInfo(), QStringLiteral("First customer"));
        m_form->setInvoiceNumber(number);
        QCOMPARE(m_form->customerInfo(), QStringLiteral("Typed while the disk is full"));
        QCOMPARE(m_form->itemsGrid().cell(ItemDescriptionCol, MaxItems),
                 QStringLiteral("Item %1 of invoice %2, described at some length").arg(MaxItems).arg(number));
        QCOMPARE(m_prompts.asked, QStringList());
    }
};

TV_TEST_MAIN(FullDiskTest)
#include "tst_full_disk.moc"
