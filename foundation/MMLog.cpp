#include "MMLog.h"
#include "MMLogBuild.h"

#include "MMCLogFile.h"

#include <fcntl.h>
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

// A control character in a message (a line break in a file name from a backup)
// must not start a line of its own that looks like one the program wrote.
int escapeControlCharacters(char* text, int length, int room)
{
    static char escaped[MMCLogFile::kBufferSize];
    static const char hex[] = "0123456789abcdef";
    int out = 0;
    for (int i = 0; i < length && out < room - 1; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7f) {
            escaped[out++] = static_cast<char>(c);
            continue;
        }
        if (out + 4 >= room - 1)
            break;
        escaped[out++] = '\\';
        if (c == '\n' || c == '\r' || c == '\t') {
            escaped[out++] = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
        } else {
            escaped[out++] = 'x';
            escaped[out++] = hex[c >> 4];
            escaped[out++] = hex[c & 0x0f];
        }
    }
    memcpy(text, escaped, static_cast<size_t>(out));
    text[out] = '\0';
    return out;
}

// Formats the message behind the header and ends the line; the caller holds the mutex.
int composeLine(const char* format, va_list args)
{
    char* buffer = MMCLogFile::m_buffer;
    const int header = LogFile.MakeHeader(buffer);
    const int room = MMCLogFile::kBufferSize - header;
    int written = vsnprintf(buffer + header, room, format, args);
    if (written < 0)
        return header;
    if (written >= room)
        written = room - 1;
    // One line break at the end is the line's own end; any other is escaped.
    if (written > 0 && buffer[header + written - 1] == '\n')
        --written;
    written = escapeControlCharacters(buffer + header, written, room - 1);
    int length = header + written;
    buffer[length++] = '\n';
    buffer[length] = '\0';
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
    // Made private from the start, whatever the umask, and never through a link.
    const int fd = open(m_path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        m_file = fdopen(fd, append ? "a" : "w");
        if (!m_file)
            close(fd);
    }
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
    // The folder may have been made earlier (with the umask's mode): the log is private.
    if (lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid())
        chmod(folder, 0700);
    char path[512] = {};
    snprintf(path, sizeof(path), "%s/%s", folder, name);
    LogFile.Lock();
    const bool opened = LogFile.LogInit(path, true, true);
    LogFile.Unlock();
    MMLog("[CC]Build: %s - %s", MMLogBuildDate(), MMLogBuildTime());
    return opened ? 1 : 0;
}

const char* MMLogBuildDate(void)
{
    return __DATE__;
}

const char* MMLogBuildTime(void)
{
    return __TIME__;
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
