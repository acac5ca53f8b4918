#pragma once

#include <string>

// Lookups from four-character codes, codec ids, extensions and demuxer names
// to the codec library's codec ids and container format names. Codes and
// names compare exactly, case included.
class TKAVCodecAnalysisApi
{
public:
    // 0 when unknown.
    static unsigned int codecIDOfFourcc(std::string fourcc);
    // The id for an MP4 sample-entry code (packed big-endian); the code itself when unknown.
    static unsigned int M4vCodecIDOfFourcc(unsigned int fourcc);
    static std::string formatOfFourCC(std::string extension, std::string fourcc);
    // Sets extension to the file extension that goes with the format.
    static std::string formatOfCodecID(unsigned int codecId, std::string& extension);
    // Narrows libavformat's demuxer name by the file's brand.
    static std::string formatForFormatName(std::string formatName, std::string brand);
    // NTSC rates become n000/1001, the rest whole frames per second.
    static void GetVideoFrameRate(double fps, unsigned int& numerator, unsigned int& denominator);
};
