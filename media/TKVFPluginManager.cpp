/*
 * Loads the filter engine library and, through the engine's own load call, its modules, keeping
 * each QLibrary in m_libraries under its module name and each module's path in m_modulePaths. Init
 * must succeed before GetProcessAddress or SetEffectNameParam return anything. UnInit frees the
 * modules through the engine, unloads them and then shuts the engine down; it also runs from the
 * destructor. Parameter buffers are routed by a leading '!' in a name, which selects RavelLoom,
 * while anything else goes to RavelSieve. The family is recorded in the TKVFParamBuffer so that
 * ReleaseParamBuffer can pick the matching release function.
 */
#include "TKVFPluginManager.h"

#include "MMLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// These names are keys of m_libraries, stems of the .so file names and the family strings stored
// in TKVFParamBuffer.
const char kEngine[] = "RavelKiln";
const char kSieve[] = "RavelSieve";
const char kLoom[] = "RavelLoom";

using InitFunction = int (*)();
using LoadModuleFunction = bool (*)(const char* path);
using FreeModuleFunction = void (*)(const char* path);
using UnInitFunction = void (*)();
using SetNameParamFunction = int (*)(const char* family, const char* name, void* callback, const char* effect,
                                     void* buffer, int value);

// Created before main; it loads nothing until Init.
TKVFPluginManager g_instance(TKVFPluginManager::defaultLibraryFolder());

} // namespace

TKVFPluginManager::TKVFPluginManager(const QString& libraryFolder)
    : m_libraryFolder(libraryFolder)
{
}

TKVFPluginManager::~TKVFPluginManager()
{
    UnInit();
}

TKVFPluginManager* TKVFPluginManager::GetInstance()
{
    return &g_instance;
}

QString TKVFPluginManager::defaultLibraryFolder()
{
    // Before main there is no application yet; Init runs long after.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // Example: a program in /opt/app/bin gives /opt/app/lib, because path() drops the last folder.
    if (programFolder.isEmpty())
        return QString();
    return QFileInfo(programFolder).path() + QStringLiteral("/lib");
}

QString TKVFPluginManager::modulePath(const QString& module) const
{
    // Example: folder /opt/app/lib and module RavelSieve give /opt/app/lib/RavelSieve.so.
    return m_libraryFolder + '/' + module + QStringLiteral(".so");
}

bool TKVFPluginManager::Init()
{
    // A second Init only logs and succeeds, and UnInit clears the flag so that the next Init loads
    // again.
    if (m_initialised) {
        MMLog("Has been init");
        return true;
    }
    // An instance made before QCoreApplication existed has an empty folder, which is filled in
    // here.
    if (m_libraryFolder.isEmpty())
        m_libraryFolder = defaultLibraryFolder();
    if (!loadEngine())
        return false;
    auto load = reinterpret_cast<LoadModuleFunction>(m_libraries[kEngine]->resolve("RavelKiln_LoadModule"));
    if (!load) {
        MMLog("[Error] Get vf load func failed");
        // UnInit unloads the engine just loaded, so a failed Init leaves nothing loaded.
        UnInit();
        return false;
    }
    // A module that is missing or refused is only logged, and Init still succeeds with the rest.
    for (const char* module : {kSieve, "RavelScour", kLoom})
        loadModule(module, load);
    // Loom's buffer functions are set only when RavelLoom loaded; otherwise they stay null and '!'
    // names get no buffer.
    if (QLibrary* loom = m_libraries.value(kLoom)) {
        m_loomGetParamBuffer = reinterpret_cast<GetParamBufferFunction>(loom->resolve("GetParamBuffer"));
        m_loomReleaseParamBuffer = reinterpret_cast<ReleaseParamBufferFunction>(loom->resolve("ReleaseParamBuffer"));
    }
    m_initialised = true;
    return true;
}

bool TKVFPluginManager::loadEngine()
{
    const QString path = modulePath(kEngine);
    if (!QFileInfo(path).isFile()) {
        MMLog("[Warning] Can not find %s", qUtf8Printable(path));
        return false;
    }
    auto* engine = new QLibrary(path);
    if (!engine->load()) {
        MMLog("[Error] Load RavelKiln failed");
        delete engine;
        return false;
    }
    auto init = reinterpret_cast<InitFunction>(engine->resolve("RavelKiln_Init"));
    if (!init) {
        MMLog("[Error] VF init failed");
        engine->unload();
        delete engine;
        return false;
    }
    m_libraries.insert(kEngine, engine);
    init();
    return true;
}

void TKVFPluginManager::loadModule(const QString& module, LoadModuleFunction load)
{
    const QString path = modulePath(module);
    if (!QFileInfo(path).isFile()) {
        MMLog("[Warning] Can not find %s", qUtf8Printable(path));
        return;
    }
    auto* library = new QLibrary(path);
    if (!library->load()) {
        MMLog("[Error] Load %s failed", qUtf8Printable(module));
        delete library;
        return;
    }
    // QLibrary maps the module into the process first, then the engine registers it by path, and a
    // refusal unloads it again.
    if (!load(path.toUtf8().constData())) {
        MMLog("[Error] VF load %s failed", qUtf8Printable(module));
        library->unload();
        delete library;
        return;
    }
    MMLog("[Info] Load %s", qUtf8Printable(module));
    m_libraries.insert(module, library);
    // The path is kept so that UnInit can hand the same string to the engine's free call.
    m_modulePaths.insert(module, path);
}

void TKVFPluginManager::UnInit()
{
    // The engine is taken out first so the loop below touches modules only, which are each freed
    // by the engine and then unloaded in QMap key order (RavelLoom, RavelScour, RavelSieve),
    // before the engine shuts down.
    QLibrary* engine = m_libraries.take(kEngine);
    auto freeModule =
        engine ? reinterpret_cast<FreeModuleFunction>(engine->resolve("RavelKiln_FreeModule")) : nullptr;
    for (auto module = m_modulePaths.constBegin(); module != m_modulePaths.constEnd(); ++module) {
        if (freeModule)
            freeModule(module.value().toUtf8().constData());
        if (QLibrary* library = m_libraries.take(module.key())) {
            library->unload();
            delete library;
        }
    }
    if (engine) {
        if (auto unInit = reinterpret_cast<UnInitFunction>(engine->resolve("RavelKiln_UnInit")))
            unInit();
        engine->unload();
        delete engine;
    }
    // This deletes any library left without a recorded path; with nothing loaded UnInit as a whole
    // does nothing, so calling it twice is harmless.
    qDeleteAll(m_libraries);
    m_libraries.clear();
    m_modulePaths.clear();
    m_getParamBuffer = m_loomGetParamBuffer = nullptr;
    m_releaseParamBuffer = m_loomReleaseParamBuffer = nullptr;
    m_initialised = false;
}

void* TKVFPluginManager::GetProcessAddress(const char* module, const char* symbol) const
{
    // Returns null before Init; module is a key such as "RavelLoom", and a module that is not
    // loaded gives null.
    if (!module || !symbol || !m_initialised)
        return nullptr;
    QLibrary* library = m_libraries.value(QString::fromUtf8(module));
    return library ? reinterpret_cast<void*>(library->resolve(symbol)) : nullptr;
}

int TKVFPluginManager::SetEffectNameParam(const char* name, void* callback, void* /*context*/, const char* effect,
                                          TKVFParamBuffer* param, int value)
{
    if (!m_initialised || !name) {
        MMLog("Has not init");
        return 0;
    }
    QLibrary* engine = m_libraries.value(kEngine);
    if (!engine) {
        MMLog("No lib:%s", kEngine);
        return 0;
    }
    // The setter is resolved again on every call, and each failure returns 0.
    auto setParam = reinterpret_cast<SetNameParamFunction>(engine->resolve("RavelKiln_SetWatermarkImageNameParam"));
    if (!setParam) {
        MMLog("[Error] No vf func");
        return 0;
    }
    // Example: effect "!blur" goes to RavelLoom as "blur", while "blur" or a null effect goes to
    // RavelSieve unchanged.
    const bool loom = effect && effect[0] == '!';
    return setParam(loom ? kLoom : kSieve, name, callback, loom ? effect + 1 : effect,
                    param ? param->buffer : nullptr, value);
}

void TKVFPluginManager::GetParamBuffer(const char* name, int size, TKVFParamBuffer** record, int* length)
{
    if (!record || !name)
        return;
    // Applies the same '!' routing as SetEffectNameParam to name, and *record is left untouched
    // when no buffer comes back.
    const bool loom = name[0] == '!';
    GetParamBufferFunction get = loom ? m_loomGetParamBuffer : m_getParamBuffer;
    if (!get)
        return;
    // The record is allocated here and must go back through ReleaseParamBuffer, which deletes it.
    if (void* buffer = get(loom ? name + 1 : name, size, length))
        *record = new TKVFParamBuffer{loom ? kLoom : kSieve, buffer};
}

void TKVFPluginManager::ReleaseParamBuffer(TKVFParamBuffer* record)
{
    if (!record)
        return;
    // Families are compared by content, so any string equal to RavelLoom selects Loom's release
    // function; the record is deleted even when no release function is set.
    const bool loom = qstrcmp(record->family, kLoom) == 0;
    if (ReleaseParamBufferFunction release = loom ? m_loomReleaseParamBuffer : m_releaseParamBuffer)
        release(record->buffer);
    delete record;
}

void* TKVFPluginManager::GetModuleParam(const TKVFParamBuffer* record)
{
    return record ? record->buffer : nullptr;
}
