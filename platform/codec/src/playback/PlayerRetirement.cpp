/*
 * Frees retired players on one background thread. retire winds a player down on the caller's
 * thread, then hands it to a function-local static queue. The queue's worker thread starts on the
 * first hand-off and destroys players one at a time with the lock released. At program exit the
 * static's destructor sets the closing flag and joins the worker, which empties the queue before
 * it returns.
 */
#include "PlayerRetirement.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ravel {

namespace {

// Frees the players given to it, one after another, on a thread of its own.
class Retirement
{
public:
    ~Retirement()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void take(std::unique_ptr<Player> player)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_players.push_back(std::move(player));
        if (!m_thread.joinable())
            m_thread = std::thread(&Retirement::run, this);
        m_changed.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            // The worker also wakes when closing is set, but it returns only once the queue is
            // empty, so players queued before exit are still freed.
            m_changed.wait(lock, [this] { return m_closing || !m_players.empty(); });
            if (m_players.empty())
                return;
            std::unique_ptr<Player> player = std::move(m_players.front());
            m_players.pop_front();
            // Each player is destroyed without the lock held, so take can keep queueing players
            // while a slow destruction runs.
            lock.unlock();
            player.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Player>> m_players;
    bool m_closing = false;
    std::thread m_thread;
};

Retirement& retirement()
{
    static Retirement instance;
    return instance;
}

} // namespace

void PlayerRetirement::retire(std::unique_ptr<Player> player)
{
    if (!player)
        return;
    player->windDown();
    retirement().take(std::move(player));
}

} // namespace ravel
