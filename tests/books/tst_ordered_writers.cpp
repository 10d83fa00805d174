#include "books/ordered_writers.h"

#include <QBuffer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>

using namespace tally;

namespace {

// Batches of numbers; a batch's text is its numbers, one per line.
using Batch = std::vector<int>;

std::string Lines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += std::to_string(n) + "\n";
    return text;
}

void MakeLines(const Batch &batch, std::string &text)
{
    // Batches take unequal times, so that later ones are often made first.
    if (!batch.empty() && batch.front() % 7 == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (const int n : batch)
        text += std::to_string(n) + "\n";
}

// A file that refuses every write after the first few bytes, as a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 taken = std::min(size, m_room - written.size());
        written.append(data, taken);
        return taken;
    }

private:
    qint64 m_room;
};

} // namespace

class TestOrderedWriters : public QObject
{
    Q_OBJECT

private slots:
    void writesInTheOrderSent_data();
    void writesInTheOrderSent();
    void failureIsRethrownAndStopsTheWriting();
    void writeFailureIsReported();
    void droppedWithBatchesQueued();
};

void TestOrderedWriters::writesInTheOrderSent_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addRow("one lane") << 1;
    QTest::addRow("four lanes") << 4;
}

// Batches made in any order are written in the order sent, each lane's count is its own, and
// a batch handed back for reuse has been written.
void TestOrderedWriters::writesInTheOrderSent()
{
    QFETCH(int, lanes);
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::vector<int> made(static_cast<std::size_t>(lanes));
    OrderedWriters<Batch> writers(static_cast<std::size_t>(lanes), file,
                                  [&](std::size_t lane, const Batch &batch, std::string &text) {
                                      ++made[lane];
                                      MakeLines(batch, text);
                                  });
    int reused = 0;
    for (int from = 0; from < 3000; from += 10) {
        Batch batch;
        if (writers.reuse(batch)) {
            QVERIFY(!batch.empty()); // handed back as it was made, for the caller to clear
            batch.clear();
            ++reused;
        }
        for (int n = from; n < from + 10; ++n)
            batch.push_back(n);
        writers.send(std::move(batch));
    }
    QVERIFY(writers.finish());
    QCOMPARE(file.data().toStdString(), Lines(0, 3000));
    QCOMPARE(std::accumulate(made.begin(), made.end(), 0), 300);
    QVERIFY(reused > 0);
}

// A batch that cannot be made fails the whole: finish() rethrows it, once every lane has stopped,
// and neither it nor any batch after it is written.
void TestOrderedWriters::failureIsRethrownAndStopsTheWriting()
{
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    OrderedWriters<Batch> writers(3, file, [&](std::size_t, const Batch &batch, std::string &text) {
        if (batch.front() == 50)
            throw std::runtime_error("Payments.json is damaged");
        MakeLines(batch, text);
    });
    for (int from = 0; from < 2000; from += 10) {
        Batch batch;
        for (int n = from; n < from + 10; ++n)
            batch.push_back(n);
        writers.send(std::move(batch));
    }
    try {
        writers.finish();
        QFAIL("the failure was not rethrown");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("Payments.json is damaged"));
    }
    // What was written by then is the batches before it, in order.
    const std::string written = file.data().toStdString();
    QVERIFY(Lines(0, 50).compare(0, written.size(), written) == 0);
}

void TestOrderedWriters::writeFailureIsReported()
{
    FullDevice file(25);
    OrderedWriters<Batch> writers(2, file,
                                  [](std::size_t, const Batch &batch, std::string &text) { MakeLines(batch, text); });
    for (int from = 0; from < 100; from += 10) {
        Batch batch;
        for (int n = from; n < from + 10; ++n)
            batch.push_back(n);
        writers.send(std::move(batch));
    }
    QVERIFY(!writers.finish());
    // The first batch went whole, the second in part, and none after it.
    QCOMPARE(file.written.toStdString(), Lines(0, 20).substr(0, 25));
}

// An error raised while reading drops the writers with batches still queued: they stop without
// writing the rest and without waiting for it.
void TestOrderedWriters::droppedWithBatchesQueued()
{
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::atomic<int> made {0};
    {
        OrderedWriters<Batch> writers(2, file, [&](std::size_t, const Batch &batch, std::string &text) {
            ++made;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            MakeLines(batch, text);
        });
        for (int n = 0; n < 200; ++n)
            writers.send(Batch {n});
    }
    QVERIFY(made < 200);
    QVERIFY(file.data().size() < qsizetype(Lines(0, 200).size()));
}

QTEST_GUILESS_MAIN(TestOrderedWriters)
#include "tst_ordered_writers.moc"
