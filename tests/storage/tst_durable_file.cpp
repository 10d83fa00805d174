#include "storage/durable_file.h"
#include "storage/store_error.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace tally;

class TestDurableFile : public QObject
{
    Q_OBJECT

private slots:
    void startedSyncWritesWhatAPlainWriteWrites();
};

// The rows of a large export, written in pieces to a file on disk (which is told to start its
// sync as it goes) and to a buffer in memory (written plainly), come out the same, and the
// durable write keeps them whole.
void TestDurableFile::startedSyncWritesWhatAPlainWriteWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::string expected;
    QBuffer plain;
    QVERIFY(plain.open(QIODevice::WriteOnly));
    const QString path = dir.filePath("rows.csv");
    WriteFileDurably(path, [&](QIODevice &file) {
        for (int piece = 0; piece < 200; ++piece) {
            std::string text;
            for (int row = 0; row < 500; ++row)
                text += std::to_string(piece) + ',' + std::to_string(row) + ",\"Bolts, large\",12.50\r\n";
            if (piece % 50 == 0)
                text.clear(); // an empty piece writes nothing
            expected += text;
            if (!WriteAndStartSync(plain, text))
                return false;
            if (!WriteAndStartSync(file, text))
                return false;
        }
        return true;
    });
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().toStdString(), expected);
    QCOMPARE(plain.data().toStdString(), expected);
    QVERIFY(expected.size() > std::size_t(1) << 20);

    // A device that takes nothing fails the write.
    QBuffer closed;
    QVERIFY(!WriteAndStartSync(closed, "row\r\n"));
}

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durable_file.moc"
