/* A stand-in for one video-filter library: the engine (STANDIN_ENGINE) keeps
 * a record of its calls; a module can hand out parameter buffers. */

#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char calls[4096];

static void record(const char* call, const char* argument)
{
    size_t used = strlen(calls);
    snprintf(calls + used, sizeof(calls) - used, "%s(%s);", call, argument ? argument : "null");
}

/* The calls made so far, as "Name(argument);" entries. */
EXPORT const char* StandIn_Calls(void)
{
    return calls;
}

#ifdef STANDIN_ENGINE
EXPORT int RavelKiln_Init(void)
{
    record("Init", "");
    return 1;
}

EXPORT int RavelKiln_LoadModule(const char* path)
{
    const char* name = strrchr(path, '/');
    record("LoadModule", name ? name + 1 : path);
    /* A module whose file name holds "Refused" is turned down. */
    return strstr(path, "Refused") == NULL;
}

EXPORT void RavelKiln_FreeModule(const char* path)
{
    const char* name = strrchr(path, '/');
    record("FreeModule", name ? name + 1 : path);
}

EXPORT int RavelKiln_SetWatermarkImageNameParam(const char* family, const char* name, void* callback,
                                                const char* effect, void* buffer, int value)
{
    char text[512];
    snprintf(text, sizeof(text), "%s,%s,%s,%s,%s,%d", family, name, callback ? "callback" : "null",
             effect ? effect : "null", buffer ? (const char*)buffer : "null", value);
    record("SetName", text);
    return 7;
}
#else
static char buffer[256];

EXPORT void* GetParamBuffer(const char* name, int size, int* length)
{
    record("GetParamBuffer", name);
    snprintf(buffer, sizeof(buffer), "buffer of %s", name);
    if (length)
        *length = size;
    return buffer;
}

EXPORT void ReleaseParamBuffer(void* released)
{
    record("ReleaseParamBuffer", (const char*)released);
}
#endif
