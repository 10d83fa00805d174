#include "books/ordered_lanes.h"

#include <QBuffer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>

using namespace tally;

namespace {

// Batches of numbers; a batch's text is its numbers, one per line, made on a lane and written
// to a file in order.
struct Batch
{
    std::vector<int> numbers;
    std::string text;
};

Batch Numbers(int from, int to)
{
    Batch batch;
    for (int n = from; n < to; ++n)
        batch.numbers.push_back(n);
    return batch;
}

bool Write(QIODevice &file, const Batch &batch)
{
    return file.write(batch.text.data(), qint64(batch.text.size())) == qint64(batch.text.size());
}

std::string Lines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += std::to_string(n) + "\n";
    return text;
}

void MakeLines(Batch &batch)
{
    // Batches take unequal times, so that later ones are often made first.
    if (!batch.numbers.empty() && batch.numbers.front() % 7 == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    batch.text.clear();
    for (const int n : batch.numbers)
        batch.text += std::to_string(n) + "\n";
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

class TestOrderedLanes : public QObject
{
    Q_OBJECT

private slots:
    void writesInTheOrderSent_data();
    void writesInTheOrderSent();
    void failureIsRethrownAndStopsTheWriting();
    void writeFailureIsReported();
    void droppedWithBatchesQueued();
};

void TestOrderedLanes::writesInTheOrderSent_data()
{
    QTest::addColumn<int>("laneCount");
    QTest::addRow("one lane") << 1;
    QTest::addRow("four lanes") << 4;
}

// Batches made in any order are written in the order sent, each lane's count is its own, and
// a batch handed back for reuse has been written.
void TestOrderedLanes::writesInTheOrderSent()
{
    QFETCH(int, laneCount);
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::vector<int> made(static_cast<std::size_t>(laneCount));
    OrderedLanes<Batch> lanes(
        static_cast<std::size_t>(laneCount), 8,
        [&](std::size_t lane, Batch &batch) {
            ++made[lane];
            MakeLines(batch);
        },
        [&](std::size_t, Batch &batch) { return Write(file, batch); });
    int reused = 0;
    for (int from = 0; from < 3000; from += 10) {
        Batch batch;
        if (lanes.reuse(batch)) {
            QVERIFY(!batch.text.empty()); // handed back as it was delivered, for the caller to clear
            ++reused;
        }
        batch.numbers = Numbers(from, from + 10).numbers;
        lanes.send(std::move(batch));
    }
    QVERIFY(lanes.finish());
    QCOMPARE(file.data().toStdString(), Lines(0, 3000));
    QCOMPARE(std::accumulate(made.begin(), made.end(), 0), 300);
    QVERIFY(reused > 0);
}

// A batch that cannot be made fails the whole: the next send() rethrows it, and neither it nor
// any batch after it is written.
void TestOrderedLanes::failureIsRethrownAndStopsTheWriting()
{
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    OrderedLanes<Batch> lanes(
        3, 8,
        [&](std::size_t, Batch &batch) {
            if (batch.numbers.front() == 50)
                throw std::runtime_error("Payments.json is damaged");
            MakeLines(batch);
        },
        [&](std::size_t, Batch &batch) { return Write(file, batch); });
    // The reader learns of the failure at its next send, and stops reading: by the time it
    // has sent a second long, the lanes have long failed.
    int sent = 0;
    try {
        for (int from = 0; from < 10000; from += 10, ++sent) {
            lanes.send(Numbers(from, from + 10));
            if (from > 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        lanes.finish();
        QFAIL("the failure was not rethrown");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("Payments.json is damaged"));
    }
    QVERIFY(sent < 1000);
    // What was written by then is the batches before it, in order.
    const std::string written = file.data().toStdString();
    QVERIFY(Lines(0, 50).compare(0, written.size(), written) == 0);
}

void TestOrderedLanes::writeFailureIsReported()
{
    FullDevice file(25);
    OrderedLanes<Batch> lanes(
        2, 8, [](std::size_t, Batch &batch) { MakeLines(batch); },
        [&](std::size_t, Batch &batch) { return Write(file, batch); });
    for (int from = 0; from < 100; from += 10)
        lanes.send(Numbers(from, from + 10));
    QVERIFY(!lanes.finish());
    // The first batch went whole, the second in part, and none after it.
    QCOMPARE(file.written.toStdString(), Lines(0, 20).substr(0, 25));
}

// An error raised while reading drops the lanes with batches still queued: they stop without
// writing the rest and without waiting for it.
void TestOrderedLanes::droppedWithBatchesQueued()
{
    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::atomic<int> made {0};
    {
        OrderedLanes<Batch> lanes(
            2, 256,
            [&](std::size_t, Batch &batch) {
                ++made;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                MakeLines(batch);
            },
            [&](std::size_t, Batch &batch) { return Write(file, batch); });
        for (int n = 0; n < 200; ++n)
            lanes.send(Numbers(n, n + 1));
    }
    QVERIFY(made < 200);
    QVERIFY(file.data().size() < qsizetype(Lines(0, 200).size()));
}

QTEST_GUILESS_MAIN(TestOrderedLanes)
#include "tst_ordered_lanes.moc"
