#include "MMLog.h"

#include "MMCLogFile.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

char MMCLogFile::m_buffer[MMCLogFile::kBufferSize];

namespace {

MMCLogFile LogFile;
bool s_bLogEnable = false;

// Formats the message behind the header and ends the line; the caller holds the mutex.
int composeLine(const char* format, va_list args)
{
    char* buffer = MMCLogFile::m_buffer;
    const int header = LogFile.MakeHeader(buffer);
    const int room = MMCLogFile::kBufferSize - header;
    const int written = vsnprintf(buffer + header, room, format, args);
    if (written < 0)
        return header;
    if (written >= room)
        return MMCLogFile::kBufferSize - 1;
    int length = header + written;
    const bool endsWithNewline = written > 0 && buffer[length - 1] == '\n';
    if (!endsWithNewline && length + 2 <= MMCLogFile::kBufferSize) {
        buffer[length++] = '\n';
        buffer[length] = '\0';
    }
    return length;
}

} // namespace

MMCLogFile::MMCLogFile()
{
    pthread_mutex_init(&m_mutex, nullptr);
}

MMCLogFile::~MMCLogFile()
{
    Lock();
    LogClose();
    Unlock();
    pthread_mutex_destroy(&m_mutex);
}

bool MMCLogFile::LogInit(const char* path, bool append, bool flush)
{
    if (m_file)
        return false;
    if (!path || !*path) {
        fprintf(stderr, "the file path is empty!\n");
        return false;
    }
    const size_t length = strlen(path);
    if (length >= kPathLimit) {
        fprintf(stderr, "the path of log file is too long:%lu limit:%lu\n",
                static_cast<unsigned long>(length), kPathLimit);
        return false;
    }
    m_append = append;
    m_flush = flush;
    if (path != m_path)
        memcpy(m_path, path, length + 1);
    m_file = fopen(m_path, append ? "a" : "w");
    if (!m_file) {
        fprintf(stderr, "cannot open log file, file location is %s\n", m_path);
        return false;
    }
    return true;
}

bool MMCLogFile::Log(const char* format, ...)
{
    Lock();
    va_list args;
    va_start(args, format);
    const int length = composeLine(format, args);
    va_end(args);
    if (m_file)
        Write(m_buffer, length);
    else
        fputs(m_buffer, stderr);
    Unlock();
    return true;
}

bool MMCLogFile::Write(char* data, int length)
{
    if (length <= 0 || !data || !m_file)
        return false;
    // The file was deleted or moved away: open it again at its path.
    if (access(m_path, W_OK) != 0) {
        fclose(m_file);
        m_file = nullptr;
        if (!LogInit(m_path, m_append, m_flush))
            return false;
    }
    if (fwrite(data, 1, static_cast<size_t>(length), m_file) != static_cast<size_t>(length)) {
        fprintf(stderr, "Failed to write to log file. errno:%s message:%.*s", strerror(errno), length, data);
        return false;
    }
    if (m_flush)
        fflush(m_file);
    data[0] = '\0';
    return true;
}

int MMCLogFile::MakeHeader(char* destination)
{
    timeval now {};
    gettimeofday(&now, nullptr);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    const int length = snprintf(destination, kBufferSize, "[%d-%02d-%02d %02d:%02d:%02d:%03d] ",
                                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return length < 0 ? 0 : length;
}

bool MMCLogFile::LogClose()
{
    if (m_file) {
        fflush(m_file);
        fclose(m_file);
        m_file = nullptr;
    }
    return true;
}

void MMCLogFile::Lock() { pthread_mutex_lock(&m_mutex); }
void MMCLogFile::Unlock() { pthread_mutex_unlock(&m_mutex); }

extern "C" {

void MMLogEnable(int on)
{
    s_bLogEnable = on != 0;
}

int MMLogInit(const char* folder, const char* name)
{
    if (!s_bLogEnable)
        return 1;
    if (!folder)
        return 0;
    if (!name || !*name)
        name = "app.log";
    struct stat info {};
    // Owner rwx: a folder without the execute bit could not be entered to open the file.
    if (stat(folder, &info) != 0 && mkdir(folder, 0700) != 0) {
        fprintf(stderr, "create folder failed\n");
        return 0;
    }
    char path[512] = {};
    snprintf(path, sizeof(path), "%s/%s", folder, name);
    LogFile.Lock();
    const bool opened = LogFile.LogInit(path, true, true);
    LogFile.Unlock();
    MMLog("[CC]Build: %s - %s", __DATE__, __TIME__);
    return opened ? 1 : 0;
}

void MMLog(const char* format, ...)
{
    if (!format || !s_bLogEnable)
        return;
    LogFile.Lock();
    va_list args;
    va_start(args, format);
    const int length = composeLine(format, args);
    va_end(args);
    LogFile.Write(MMCLogFile::m_buffer, length);
    LogFile.Unlock();
}

int MMLogClose(void)
{
    if (!s_bLogEnable)
        return 1;
    LogFile.Lock();
    LogFile.LogClose();
    LogFile.Unlock();
    return 1;
}

} // extern "C"
