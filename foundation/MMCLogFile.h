#pragma once

#include <pthread.h>
#include <cstdio>

// The open log file behind MMLog, with the mutex that every writer takes.
class MMCLogFile
{
public:
    static constexpr int kBufferSize = 4 * 1024 * 1024;
    static constexpr unsigned long kPathLimit = 511;

    MMCLogFile();
    ~MMCLogFile();

    bool LogInit(const char* path, bool append, bool flush);
    bool Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Write(char* data, int length);
    int MakeHeader(char* destination);
    bool LogClose();
    void Lock();
    void Unlock();

    // The one line buffer shared by all writers; guarded by the log's mutex.
    static char m_buffer[kBufferSize];

private:
    MMCLogFile(const MMCLogFile&) = delete;
    MMCLogFile& operator=(const MMCLogFile&) = delete;

    FILE* m_file = nullptr;
    bool m_flush = true;
    bool m_append = true;
    char m_path[512] = {};
    pthread_mutex_t m_mutex;
};
