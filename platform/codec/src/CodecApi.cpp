// The C calls of ravel_codec.h.

#include "ravel_codec.h"

#include "MediaProber.h"

struct devcodec_prober
{
    ravel::MediaProber prober;
};

extern "C" {

devcodec_prober_t* devcodec_prober_create(int /*kind*/)
{
    return new devcodec_prober;
}

int devcodec_prober_open_file(devcodec_prober_t* prober, const char* path)
{
    return prober && path && prober->prober.open(path) ? 1 : 0;
}

const char* devcodec_prober_format_name(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.formatName().c_str() : "";
}

int devcodec_prober_has_audio(const devcodec_prober_t* prober)
{
    return prober && prober->prober.hasAudio() ? 1 : 0;
}

int devcodec_prober_has_picture(const devcodec_prober_t* prober)
{
    return prober && prober->prober.hasPicture() ? 1 : 0;
}

void devcodec_prober_close(devcodec_prober_t* prober)
{
    if (prober)
        prober->prober.close();
}

void devcodec_prober_release(devcodec_prober_t* prober)
{
    delete prober;
}

} // extern "C"
