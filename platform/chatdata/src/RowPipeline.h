#pragma once

// Hands the rows a reader steps through on its thread to another thread that
// turns them into messages, in the same order, so that reading a database and
// building what it holds overlap. A few batches of rows are in flight at most,
// and their slots are filled again, keeping the capacity of their strings.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace ravel {

template <typename Row>
class RowPipeline
{
public:
    explicit RowPipeline(std::function<void(Row&)> consume)
        : m_consume(std::move(consume))
        , m_batches(kBatches)
    {
        for (Batch& batch : m_batches) {
            batch.rows.resize(kBatchRows);
            m_free.push_back(&batch);
        }
        m_consumer = std::async(std::launch::async, [this] { drain(); });
    }

    ~RowPipeline() { close(); }

    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // The slot of the next row, to be filled before next() or finish() is
    // called again. Once the consumer has failed, a slot that is thrown away.
    Row& next()
    {
        if (m_filling && m_filling->used == kBatchRows)
            hand(m_filling);
        if (!m_filling) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_free.empty() || m_failed; });
            if (m_failed)
                return m_discarded;
            m_filling = m_free.front();
            m_free.pop_front();
            m_filling->used = 0;
        }
        return m_filling->rows[m_filling->used++];
    }

    // Waits until every row is consumed; a failure of the consumer (no memory)
    // is thrown again here.
    void finish()
    {
        close();
        m_consumer.get();
    }

private:
    static constexpr std::size_t kBatches = 4;
    static constexpr std::size_t kBatchRows = 256;

    struct Batch
    {
        std::vector<Row> rows;
        std::size_t used = 0;
    };

    void hand(Batch*& batch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_full.push_back(batch);
        batch = nullptr;
        m_changed.notify_all();
    }

    void close()
    {
        if (m_filling)
            hand(m_filling);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            m_changed.notify_all();
        }
        if (m_consumer.valid())
            m_consumer.wait();
    }

    void drain()
    {
        try {
            for (;;) {
                Batch* batch = nullptr;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [this] { return !m_full.empty() || m_closed; });
                    if (m_full.empty())
                        return;
                    batch = m_full.front();
                    m_full.pop_front();
                }
                for (std::size_t i = 0; i < batch->used; ++i)
                    m_consume(batch->rows[i]);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_free.push_back(batch);
                m_changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_changed.notify_all();
            throw;
        }
    }

    std::function<void(Row&)> m_consume;
    std::vector<Batch> m_batches;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    std::deque<Batch*> m_free;
    std::deque<Batch*> m_full;
    bool m_closed = false;
    bool m_failed = false;
    // The producer's own.
    Batch* m_filling = nullptr;
    Row m_discarded;
    std::future<void> m_consumer;
};

} // namespace ravel
