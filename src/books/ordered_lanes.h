#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tally {

// Works on batches on a few threads of their own while the caller reads on, and hands the
// batches on in the order they were sent. make() runs on the lanes at once; deliver() runs for
// one batch at a time, in the order sent, on the lane that made it, so it needs no lock of its
// own (it writes a file, or files what make() found). Each lane has a number, so that what
// make() keeps from one batch to the next (a reader, caches, counts) can be kept per lane.
//
// A delivered batch goes back to the caller (reuse()), a few at the most, so that its memory is
// freed and taken again on the caller's thread: memory freed by the lanes would make the lanes
// and the reader wait for each other's heap.
//
// A failure in make() or deliver() is rethrown by the next send(), so that the caller stops
// reading, or by finish(), after every lane has stopped. Nothing is made or delivered once it
// has happened, nor after a deliver() that returned false. The destructor stops the lanes
// without delivering what is still queued, so that an error raised while reading leaves through
// here without waiting for the queue.
template<class Batch> class OrderedLanes
{
public:
    using Make = std::function<void(std::size_t lane, Batch &batch)>;
    using Deliver = std::function<bool(std::size_t lane, Batch &batch)>;

    // Lanes for this machine: one core reads, and the rest up to most.
    static std::size_t LaneCount(std::size_t most)
    {
        const std::size_t cores = std::thread::hardware_concurrency();
        return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, most);
    }

    // send() waits while the lanes lag by queued batches.
    OrderedLanes(std::size_t lanes, std::size_t queued, Make make, Deliver deliver)
        : m_make(std::move(make)), m_deliver(std::move(deliver)), m_maxQueued(std::max<std::size_t>(queued, 1))
    {
        m_spent.reserve(MaxSpent(lanes)); // so that a lane's hand-back never needs memory
        try {
            for (std::size_t lane = 0; lane < lanes; ++lane)
                m_lanes.emplace_back([this, lane] { run(lane); });
        } catch (...) {
            abandon(); // the lanes that started, when the system refuses another thread
            throw;
        }
    }

    ~OrderedLanes() { abandon(); }

    OrderedLanes(const OrderedLanes &) = delete;
    OrderedLanes &operator=(const OrderedLanes &) = delete;

    std::size_t lanes() const { return m_lanes.size(); }

    // Queues batch; waits while the queue is full, so that a reader faster than the lanes holds
    // no more than that many batches in memory. Rethrows a lane's failure instead.
    void send(Batch batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < m_maxQueued || m_failure; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_queue.emplace_back(m_sent++, std::move(batch));
        lock.unlock();
        m_changed.notify_all();
    }

    // A batch already delivered, to be cleared and filled again; false when there is none.
    bool reuse(Batch &batch)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spent.empty())
            return false;
        batch = std::move(m_spent.back());
        m_spent.pop_back();
        return true;
    }

    // Waits until every batch is delivered; false when a deliver() returned false.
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
        return m_delivered;
    }

private:
    void run(std::size_t lane)
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing || m_abandoned; });
            if (m_abandoned || m_queue.empty())
                return;
            auto [turn, batch] = std::move(m_queue.front());
            m_queue.pop_front();
            const bool failed = m_failure != nullptr || !m_delivered;
            lock.unlock();
            m_changed.notify_all(); // room in the queue

            std::exception_ptr failure;
            if (!failed) {
                try {
                    m_make(lane, batch);
                } catch (...) {
                    failure = std::current_exception();
                }
            }

            lock.lock();
            // The other lanes stop making batches at once.
            if (failure && !m_failure)
                m_failure = failure;
            m_changed.wait(lock, [&] { return m_nextTurn == turn || m_abandoned; });
            if (m_abandoned)
                return;
            const bool deliver = !m_failure && m_delivered;
            lock.unlock();
            // The turn is this lane's alone until it is passed on.
            bool delivered = true;
            if (deliver) {
                try {
                    delivered = m_deliver(lane, batch);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            lock.lock();
            if (failure && !m_failure)
                m_failure = failure;
            m_delivered = m_delivered && delivered;
            ++m_nextTurn;
            // Enough for the lanes at work and the reader; those beyond, as after a wait for
            // Payments.json, are freed.
            const bool kept = m_spent.size() < MaxSpent(m_lanes.size());
            if (kept)
                m_spent.push_back(std::move(batch));
            lock.unlock();
            m_changed.notify_all();
            if (!kept)
                batch = Batch();
        }
    }

    static std::size_t MaxSpent(std::size_t lanes) { return 2 * lanes + 2; }

    void abandon()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_all();
        join();
    }

    void join()
    {
        for (std::thread &lane : m_lanes) {
            if (lane.joinable())
                lane.join();
        }
    }

    const Make m_make;
    const Deliver m_deliver;
    const std::size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, Batch>> m_queue; // each batch with its turn to be delivered
    std::vector<Batch> m_spent; // delivered, for reuse()
    std::size_t m_sent = 0, m_nextTurn = 0;
    bool m_closing = false, m_abandoned = false, m_delivered = true;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_lanes; // last: they start when everything else is in place
};

} // namespace tally
