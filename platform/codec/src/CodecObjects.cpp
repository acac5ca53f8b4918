#include "CodecObjects.h"

namespace ravel {

CodecPtr openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    if (threads > 0)
        context->thread_count = threads;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    context->pkt_timebase = stream->time_base;
    return context;
}

} // namespace ravel
