#pragma once

#include <QMap>
#include <QString>

class QLibrary;

// A parameter buffer handed out by a filter module.
struct TKVFParamBuffer
{
    const char* family; // "RavelSieve" or "RavelLoom"
    void* buffer;
};

// Loads the video-filter engine (RavelKiln) and its modules (RavelSieve,
// RavelScour, RavelLoom) from the program's own library folder and hands out
// their entry points and parameter buffers. Init and UnInit run on one thread
// before and after any other use.
class TKVFPluginManager
{
public:
    using GetParamBufferFunction = void* (*)(const char* name, int size, int* length);
    using ReleaseParamBufferFunction = void (*)(void* buffer);

    // Libraries are looked up in libraryFolder only.
    explicit TKVFPluginManager(const QString& libraryFolder);
    ~TKVFPluginManager();
    TKVFPluginManager(const TKVFPluginManager&) = delete;
    TKVFPluginManager& operator=(const TKVFPluginManager&) = delete;

    // The instance over defaultLibraryFolder(); creating it loads nothing.
    static TKVFPluginManager* GetInstance();
    // The "lib" folder beside the program's "bin" folder.
    static QString defaultLibraryFolder();

    bool Init();
    void UnInit();
    void* GetProcessAddress(const char* module, const char* symbol) const;
    int SetEffectNameParam(const char* name, void* callback, void* context, const char* effect,
                           TKVFParamBuffer* param, int value);
    void GetParamBuffer(const char* name, int size, TKVFParamBuffer** record, int* length);
    void ReleaseParamBuffer(TKVFParamBuffer* record);
    static void* GetModuleParam(const TKVFParamBuffer* record);

private:
    QString modulePath(const QString& module) const;
    bool loadEngine();
    void loadModule(const QString& module, bool (*load)(const char*));

    QString m_libraryFolder;
    bool m_initialised = false;
    QMap<QString, QLibrary*> m_libraries;
    QMap<QString, QString> m_modulePaths;
    GetParamBufferFunction m_getParamBuffer = nullptr;
    ReleaseParamBufferFunction m_releaseParamBuffer = nullptr;
    GetParamBufferFunction m_loomGetParamBuffer = nullptr;
    ReleaseParamBufferFunction m_loomReleaseParamBuffer = nullptr;
};
