// The C calls of ravel_codec.h that cancel worker jobs.

#include "ravel_codec.h"

#include "JobCancel.h"

#include <memory>
#include <new>

struct devcodec_cancel
{
    std::shared_ptr<ravel::JobCancel> cancel;
};

devcodec_cancel_t* devcodec_cancel_create(void)
{
    // With nothrow, running out of memory gives null and no JobCancel.
    auto* handle = new (std::nothrow) devcodec_cancel;
    if (handle)
        handle->cancel = std::make_shared<ravel::JobCancel>();
    return handle;
}

// A null handle joins a null pointer.
void devcodec_cancel_join(devcodec_cancel_t* cancel) { ravel::JobCancel::joinHere(cancel ? cancel->cancel : nullptr); }

void devcodec_cancel_trigger(devcodec_cancel_t* cancel)
{
    if (cancel)
        cancel->cancel->trigger();
}

// The JobCancel outlives the handle while any other shared_ptr to it is still held.
void devcodec_cancel_release(devcodec_cancel_t* cancel) { delete cancel; }
