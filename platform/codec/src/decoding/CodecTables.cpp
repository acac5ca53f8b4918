/*
 * Translates between the library's codec ids and pixel-format numbers and FFmpeg's enums through
 * two fixed tables. One lookup template searches either table in either direction. Each public
 * function names the key column, the result column and the value returned when no row matches.
 */
#include "CodecTables.h"

#include <cstddef>

namespace ravel {

namespace {

// One row pairing a library codec id with an FFmpeg codec id.
struct CodecPair
{
    // Either a small number or four characters packed by fourcc.
    unsigned library;
    AVCodecID ffmpeg;
};

// Packs the characters big-endian, the first in the top byte; going through unsigned char stops a
// char above 127 from sign-extending into the higher bytes.
constexpr unsigned fourcc(char a, char b, char c, char d)
{
    return (static_cast<unsigned>(static_cast<unsigned char>(a)) << 24)
        | (static_cast<unsigned>(static_cast<unsigned char>(b)) << 16)
        | (static_cast<unsigned>(static_cast<unsigned char>(c)) << 8) | static_cast<unsigned char>(d);
}

// The library's video ids sit one above FFmpeg's older ones from MJPEG on;
// HEVC and AV1 have four-character ids.
constexpr CodecPair kCodecs[] = {
    {1, AV_CODEC_ID_MPEG1VIDEO},
    {2, AV_CODEC_ID_MPEG2VIDEO},
    {4, AV_CODEC_ID_H261},
    {5, AV_CODEC_ID_H263},
    {6, AV_CODEC_ID_RV10},
    {7, AV_CODEC_ID_RV20},
    {8, AV_CODEC_ID_MJPEG},
    {13, AV_CODEC_ID_MPEG4},
    {14, AV_CODEC_ID_RAWVIDEO},
    {15, AV_CODEC_ID_MSMPEG4V1},
    {16, AV_CODEC_ID_MSMPEG4V2},
    {17, AV_CODEC_ID_MSMPEG4V3},
    {18, AV_CODEC_ID_WMV1},
    {19, AV_CODEC_ID_WMV2},
    {20, AV_CODEC_ID_H263P},
    {22, AV_CODEC_ID_FLV1},
    {25, AV_CODEC_ID_DVVIDEO},
    {28, AV_CODEC_ID_H264},
    {30, AV_CODEC_ID_VP3},
    {31, AV_CODEC_ID_THEORA},
    {71, AV_CODEC_ID_VC1},
    {72, AV_CODEC_ID_WMV3},
    {141, AV_CODEC_ID_VP8},
    {169, AV_CODEC_ID_VP9},
    {fourcc('H', '2', '6', '5'), AV_CODEC_ID_HEVC},
    {fourcc('A', 'V', '1', ' '), AV_CODEC_ID_AV1},
    {65536, AV_CODEC_ID_PCM_S16LE},
    {65537, AV_CODEC_ID_PCM_S16BE},
    {65538, AV_CODEC_ID_PCM_U16LE},
    {65539, AV_CODEC_ID_PCM_U16BE},
    {65540, AV_CODEC_ID_PCM_S8},
    {65541, AV_CODEC_ID_PCM_U8},
    {65542, AV_CODEC_ID_PCM_MULAW},
    {65543, AV_CODEC_ID_PCM_ALAW},
    {65544, AV_CODEC_ID_PCM_S32LE},
    {65545, AV_CODEC_ID_PCM_S32BE},
    {65548, AV_CODEC_ID_PCM_S24LE},
    {65549, AV_CODEC_ID_PCM_S24BE},
    {69632, AV_CODEC_ID_ADPCM_IMA_QT},
    {69633, AV_CODEC_ID_ADPCM_IMA_WAV},
    {69638, AV_CODEC_ID_ADPCM_MS},
    {69645, AV_CODEC_ID_ADPCM_SWF},
    {73728, AV_CODEC_ID_AMR_NB},
    {73729, AV_CODEC_ID_AMR_WB},
    {86016, AV_CODEC_ID_MP2},
    {86017, AV_CODEC_ID_MP3},
    {86018, AV_CODEC_ID_AAC},
    {86019, AV_CODEC_ID_AC3},
    {86020, AV_CODEC_ID_DTS},
    {86021, AV_CODEC_ID_VORBIS},
    {86023, AV_CODEC_ID_WMAV1},
    {86024, AV_CODEC_ID_WMAV2},
    {86028, AV_CODEC_ID_FLAC},
    {86032, AV_CODEC_ID_ALAC},
    {86054, AV_CODEC_ID_WMAPRO},
    {86057, AV_CODEC_ID_EAC3},
    {94208, AV_CODEC_ID_DVD_SUBTITLE},
    {94209, AV_CODEC_ID_DVB_SUBTITLE},
    {94210, AV_CODEC_ID_TEXT},
    {94212, AV_CODEC_ID_SSA},
    {94213, AV_CODEC_ID_MOV_TEXT},
};

// One row pairing a library pixel-format number with an FFmpeg pixel format.
struct PixelPair
{
    int library;
    AVPixelFormat ffmpeg;
};

// Numbers absent from this table, such as 9, map to AV_PIX_FMT_NONE; the two formats the players
// deliver come from named constants in the header.
constexpr PixelPair kPixelFormats[] = {
    {kFrameFormatYuv420, AV_PIX_FMT_YUV420P},
    {1, AV_PIX_FMT_YUYV422},
    {2, AV_PIX_FMT_RGB24},
    {3, AV_PIX_FMT_BGR24},
    {4, AV_PIX_FMT_YUV422P},
    {5, AV_PIX_FMT_YUV444P},
    {6, AV_PIX_FMT_YUV410P},
    {7, AV_PIX_FMT_YUV411P},
    {8, AV_PIX_FMT_GRAY8},
    {11, AV_PIX_FMT_PAL8},
    {12, AV_PIX_FMT_YUVJ420P},
    {13, AV_PIX_FMT_YUVJ422P},
    {14, AV_PIX_FMT_YUVJ444P},
    {17, AV_PIX_FMT_UYVY422},
    {25, AV_PIX_FMT_NV12},
    {26, AV_PIX_FMT_NV21},
    {27, AV_PIX_FMT_ARGB},
    {28, AV_PIX_FMT_RGBA},
    {29, AV_PIX_FMT_ABGR},
    {kFrameFormatBgra, AV_PIX_FMT_BGRA},
    {33, AV_PIX_FMT_YUV440P},
    {35, AV_PIX_FMT_YUVA420P},
};

// Scans the rows in order and returns the to member of the first row whose from member equals key,
// or missing when none does. Pointers to members let one template serve both directions of both
// tables. If a key appeared twice in a column, the earlier row would win.
template <typename Pair, size_t Count, typename From, typename To>
To lookup(const Pair (&table)[Count], From Pair::*from, To Pair::*to, From key, To missing)
{
    for (const Pair& pair : table) {
        if (pair.*from == key)
            return pair.*to;
    }
    return missing;
}

} // namespace

// An id with no row, such as 3, gives AV_CODEC_ID_NONE.
AVCodecID ffmpegCodecId(unsigned libraryId)
{
    return lookup(kCodecs, &CodecPair::library, &CodecPair::ffmpeg, libraryId, AV_CODEC_ID_NONE);
}

unsigned libraryCodecId(AVCodecID codec)
{
    // No row uses library id 0, so the miss value 0 cannot be confused with a real mapping.
    return lookup(kCodecs, &CodecPair::ffmpeg, &CodecPair::library, codec, 0u);
}

AVPixelFormat ffmpegPixelFormat(int libraryFormat)
{
    return lookup(kPixelFormats, &PixelPair::library, &PixelPair::ffmpeg, libraryFormat, AV_PIX_FMT_NONE);
}

int libraryPixelFormat(AVPixelFormat format)
{
    // 0 is a real library number (kFrameFormatYuv420), so a miss returns -1; no row uses a
    // negative number.
    return lookup(kPixelFormats, &PixelPair::ffmpeg, &PixelPair::library, format, -1);
}

} // namespace ravel
