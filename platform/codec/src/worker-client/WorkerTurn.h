#pragma once

// A job's turn in the program's media workers: at most one job a core the
// program may use (its affinity, its cgroup's CPU quota) runs at once, the
// others wait here, so that a list of two hundred files asked at once does
// not start two hundred processes sharing the cores. A job's clocks, in the
// program and in its server, start once it has its turn.

namespace ravel {

class WorkerTurn
{
public:
    // Waits for a turn.
    WorkerTurn();
    ~WorkerTurn();
    WorkerTurn(const WorkerTurn&) = delete;
    WorkerTurn& operator=(const WorkerTurn&) = delete;

    // The jobs that run at once.
    static int capacity();
};

} // namespace ravel
