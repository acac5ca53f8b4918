#pragma once

#include <QString>
#include <QtGlobal>

class QBaseIOSFileNode;
class QImage;

// Static helpers that turn a file of a parsed backup, or a file path, into what
// the browser needs from the codec library: a read stream for the player, a
// thumbnail, a suffix from the decoded format, and the whole content of a file.
// Streams returned belong to the caller (devcodec_stream_release); images are
// new QImages the caller deletes. Safe from any thread: nothing is kept.
class QStreamManager
{
public:
    QStreamManager() = delete;

    static QImage* getStreamImage(void* stream, int width, int height);
    static QImage* getStreamImage(const char* path, int width, int height);
    // A thumbnail as above; *late tells whether, when there is none, the file
    // was refused for want of time (a busy machine), not for its content.
    static QImage* getStreamImage(const char* path, int width, int height, bool* late);
    static void* getPlayStream(const char* path);
    // Null for protected and in-stream attachments; logs the request either way.
    static void* getPlayStream(QBaseIOSFileNode* node);
    static QString getFileSuffix(QBaseIOSFileNode* node);
    static char* getHashFileData(const char* path, bool skip, qint64& size);
    static void freeHashFileData(char* data);
};
