#pragma once

#include <QIODevice>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tally {

// Turns batches into text on a few threads of their own while the caller reads on, and writes
// the texts to a file in the order the batches were sent, each from the thread that made it.
// Each thread is a lane with a number of its own, so that whatever make() keeps from one batch
// to the next (caches, counts) can be kept per lane, with no lock.
//
// A batch written goes back to the caller (reuse()), so that the memory of its parts is freed and
// taken again on the caller's thread: parts freed by the lanes would make the lanes and the
// reader wait for each other's memory.
//
// A failure in make() is rethrown by finish(), after every lane has stopped; nothing is written
// once it has happened. The destructor stops the lanes without writing what is still queued, so that an
// error raised while reading leaves through here without waiting for the queue.
template<class Batch> class OrderedWriters
{
public:
    using Make = std::function<void(std::size_t lane, const Batch &batch, std::string &text)>;

    static std::size_t LaneCount(std::size_t most)
    {
        // One core reads, one reads Payments.json at first.
        const std::size_t cores = std::thread::hardware_concurrency();
        return std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, most);
    }

    OrderedWriters(std::size_t lanes, QIODevice &file, Make make) : m_file(file), m_make(std::move(make))
    {
        for (std::size_t lane = 0; lane < lanes; ++lane)
            m_lanes.emplace_back([this, lane] { run(lane); });
    }

    ~OrderedWriters()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_all();
        join();
    }

    OrderedWriters(const OrderedWriters &) = delete;
    OrderedWriters &operator=(const OrderedWriters &) = delete;

    std::size_t lanes() const { return m_lanes.size(); }

    // Queues batch; waits while the queue is full, so that a reader faster than the lanes holds
    // no more than a few batches in memory.
    void send(Batch batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < MaxQueued || m_failure; });
        m_queue.emplace_back(m_sent++, std::move(batch));
        lock.unlock();
        m_changed.notify_all();
    }

    // A batch already written, to be cleared and filled again; false when there is none.
    bool reuse(Batch &batch)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spent.empty())
            return false;
        batch = std::move(m_spent.back());
        m_spent.pop_back();
        return true;
    }

    // Waits until every batch is written; false when a write failed.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        join();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_written;
    }

private:
    // Batches of a few hundred invoices; the reader holds back only when the lanes lag by this
    // many, as while they wait for Payments.json.
    static constexpr std::size_t MaxQueued = 256;

    void run(std::size_t lane)
    {
        std::string text; // keeps its memory from one batch to the next
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing || m_abandoned; });
            if (m_abandoned || m_queue.empty())
                return;
            auto [turn, batch] = std::move(m_queue.front());
            m_queue.pop_front();
            const bool failed = m_failure != nullptr;
            lock.unlock();
            m_changed.notify_all(); // room in the queue

            std::exception_ptr failure;
            text.clear();
            if (!failed) {
                try {
                    m_make(lane, batch, text);
                } catch (...) {
                    failure = std::current_exception();
                }
            }

            lock.lock();
            // The other lanes stop making batches at once; nothing is written after a failure.
            if (failure && !m_failure)
                m_failure = failure;
            m_changed.wait(lock, [&] { return m_nextTurn == turn || m_abandoned; });
            if (m_abandoned)
                return;
            const bool write = !m_failure && m_written;
            lock.unlock();
            // The turn is this lane's alone until it is passed on.
            const auto size = static_cast<qint64>(text.size());
            const bool written = !write || size == 0 || m_file.write(text.data(), size) == size;
            lock.lock();
            m_written = m_written && written;
            ++m_nextTurn;
            m_spent.push_back(std::move(batch));
            lock.unlock();
            m_changed.notify_all();
        }
    }

    void join()
    {
        for (std::thread &lane : m_lanes) {
            if (lane.joinable())
                lane.join();
        }
    }

    QIODevice &m_file;
    const Make m_make;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, Batch>> m_queue; // each batch with its turn to be written
    std::vector<Batch> m_spent; // written, for reuse()
    std::size_t m_sent = 0, m_nextTurn = 0;
    bool m_closing = false, m_abandoned = false, m_written = true;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_lanes; // last: they start when everything else is in place
};

} // namespace tally
