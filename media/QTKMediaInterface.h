#pragma once

#include <QString>
#include <QtGlobal>

class QImage;

// What setMediaGlobalFunction hands to the codec library.
struct tkMediaGlobalParam
{
    QString codecPath;
};

// Static media operations over the codec library. Streams returned belong to
// the caller (devcodec_stream_release); images returned are new ARGB32 images
// the caller deletes, or null. Probers are the codec's (devcodec_prober_t*).
class QTKMediaInterface
{
public:
    // Sets the codec library's global state, then starts the video-filter
    // plug-in manager; its answer.
    static bool setMediaGlobalFunction(const tkMediaGlobalParam* param);

    // A picture of the media at position (a fraction of its duration), fitted
    // into width x height; rawFrame takes the frame itself at its own size,
    // leaving out covers and HEIC thumbnails.
    static QImage* getMediaImage(const char* path, bool rawFrame, int width, int height, double position,
                                 quint32 key);
    static QImage* getStreamImage(void* stream, bool rawFrame, int width, int height, double position);
    static QImage* getInfoImage(void* prober, bool rawFrame, int width, int height, double position);
    // The picture the prober decoded last (its first before any) at width x height.
    static QImage* getVideoImage(void* prober, int width, int height);
    // The frame at time (0 when the media cannot seek) at width x height.
    static QImage* getVideoInfoImage(void* prober, int width, int height, qint64 time);
    // The end of the last packet, in microseconds; 0 for a file of one packet.
    static qint64 getMediaRealDuration(const char* path, quint32 key);

    // A read stream on path (UTF-8). A file that starts with a key header
    // gives the rest of the file read through the header's key (null for a
    // header of an unknown version); any other file is read through key
    // (0 leaves its bytes as they are).
    static void* createDecryptStream(const char* path, quint32 key);
    // The same on a read stream already open on such a file, which it takes
    // over; headerKey, when given, receives the key of a key header and is
    // left as it is without one.
    static void* openKeyedStream(void* stream, quint32 key, quint32* headerKey = nullptr);
    // A new file at path to write. With a header, it starts with a key header
    // (a fresh random key when key is 0) and the stream returned writes the
    // rest through that key; without, the file is written through key.
    static void* createCryptStream(const char* path, quint32 key, bool withHeader);

    // A memory stream of the codec library (release with devcodec_stream_release)
    // over the image as a 32-bit bottom-up BMP file with a version-4 header;
    // null for a null image. Any image format; alpha is written straight.
    static void* imageToBmpStream(const QImage* image);
};
