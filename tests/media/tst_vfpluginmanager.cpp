/*
 * Checks that TKVFPluginManager loads the RavelKiln engine library and its RavelSieve, RavelScour
 * and RavelLoom modules from a folder, survives missing, refused or broken ones, and routes effect
 * names and parameter buffers. Each test copies the chosen libraries into its own folder with
 * installFolder. Each library exports StandIn_Calls, a text record of the calls it received, which
 * calls() fetches through GetProcessAddress. The log file is opened once in initTestCase and
 * shared by every test, so checks look for text with contains rather than reading whole contents.
 */
#include "MMLog.h"
#include "TKVFPluginManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The engine comes first; the load records expected below list the three modules in this same
// order.
const QStringList kAllModules{"RavelKiln", "RavelSieve", "RavelScour", "RavelLoom"};

} // namespace

class TestVFPluginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initLoadsEngineAndModulesOnce();
    void missingModuleDoesNotStopTheOthers();
    void refusedModulesAreLeftOut();
    void absentFolderFails();
    void brokenEngineFails();
    void paramBuffersOfLoom();
    void effectNamesGoToTheEngine();
    void unInitAllowsAFreshInit();
    void defaultFolderIsBesideTheProgram();

private:
    // A folder holding copies of the stand-in libraries named.
    QString installFolder(const QStringList& modules, const QString& name = QStringLiteral("lib"));
    // Returns the named library's call record, or "<not loaded>" when the library or symbol is not
    // reachable.
    QString calls(const TKVFPluginManager& manager, const char* module) const;
    // Returns the whole shared log, or an empty string when it cannot be opened.
    QString log() const;

    QTemporaryDir m_work;
};

void TestVFPluginManager::initTestCase()
{
    QVERIFY(m_work.isValid());
    MMLogEnable(1);
    QCOMPARE(MMLogInit(qPrintable(m_work.path()), "log.txt"), 1);
}

// The serial gives each call a new installN folder, so tests never share files; name sets the last
// folder part, which lets a test put "Refused" in the path.
QString TestVFPluginManager::installFolder(const QStringList& modules, const QString& name)
{
    static int serial = 0;
    const QString folder = m_work.filePath(QStringLiteral("install%1/%2").arg(++serial).arg(name));
    // A failed mkpath or copy returns an empty string, which each caller checks first.
    if (!QDir().mkpath(folder))
        return QString();
    for (const QString& module : modules) {
        if (!QFile::copy(QStringLiteral(VF_STANDIN_DIR "/%1.so").arg(module), folder + '/' + module + ".so"))
            return QString();
    }
    return folder;
}

QString TestVFPluginManager::calls(const TKVFPluginManager& manager, const char* module) const
{
    // Casts the looked-up symbol to a function returning a C string.
    auto standInCalls = reinterpret_cast<const char* (*)()>(manager.GetProcessAddress(module, "StandIn_Calls"));
    return standInCalls ? QString::fromUtf8(standInCalls()) : QStringLiteral("<not loaded>");
}

QString TestVFPluginManager::log() const
{
    QFile file(m_work.filePath("log.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestVFPluginManager::initLoadsEngineAndModulesOnce()
{
    const QString folder = installFolder(kAllModules);
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());
    // Init calls the engine's Init, then LoadModule for each module by file name.
    const QString loaded = "Init();LoadModule(RavelSieve.so);LoadModule(RavelScour.so);LoadModule(RavelLoom.so);";
    QCOMPARE(calls(manager, "RavelKiln"), loaded);
    QVERIFY(log().contains("[Info] Load RavelScour"));

    // A second Init only logs "Has been init" and loads nothing more, so the record is unchanged.
    QVERIFY(!log().contains("Has been init"));
    QVERIFY(manager.Init());
    QVERIFY(log().contains("Has been init"));
    QCOMPARE(calls(manager, "RavelKiln"), loaded);
}

void TestVFPluginManager::missingModuleDoesNotStopTheOthers()
{
    const QString folder = installFolder({"RavelKiln", "RavelSieve", "RavelLoom"});
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());
    // The missing module is warned about with its full path, while the others still load and stay
    // reachable.
    QVERIFY(log().contains("[Warning] Can not find " + folder + "/RavelScour.so"));
    QCOMPARE(calls(manager, "RavelKiln"), QStringLiteral("Init();LoadModule(RavelSieve.so);LoadModule(RavelLoom.so);"));
    QVERIFY(manager.GetProcessAddress("RavelSieve", "StandIn_Calls"));
    QVERIFY(manager.GetProcessAddress("RavelLoom", "GetParamBuffer"));
    QVERIFY(!manager.GetProcessAddress("RavelScour", "StandIn_Calls"));
}

// The stand-in engine turns down modules whose path holds "Refused".
void TestVFPluginManager::refusedModulesAreLeftOut()
{
    const QString folder = installFolder(kAllModules, QStringLiteral("Refused"));
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());
    QVERIFY(log().contains("[Error] VF load RavelLoom failed"));
    // A refused module's symbols cannot be looked up, and a "!" name gets no buffer.
    QVERIFY(!manager.GetProcessAddress("RavelSieve", "StandIn_Calls"));
    TKVFParamBuffer* record = nullptr;
    manager.GetParamBuffer("!Blur", 16, &record, nullptr);
    QVERIFY(!record);
}

void TestVFPluginManager::absentFolderFails()
{
    const QString folder = m_work.filePath("no such folder");
    TKVFPluginManager manager(folder);
    // Without the engine Init fails, lookups return null, SetEffectNameParam returns 0 and logs
    // "Has not init".
    QVERIFY(!manager.Init());
    QVERIFY(log().contains("[Warning] Can not find " + folder + "/RavelKiln.so"));
    QVERIFY(!manager.GetProcessAddress("RavelKiln", "RavelKiln_Init"));
    QCOMPARE(manager.SetEffectNameParam("name", nullptr, nullptr, "!Blur", nullptr, 1), 0);
    QVERIFY(log().contains("Has not init"));
    TKVFParamBuffer* record = nullptr;
    manager.GetParamBuffer("!Blur", 16, &record, nullptr);
    QVERIFY(!record);
    // UnInit on a manager whose Init failed is allowed.
    manager.UnInit();
}

void TestVFPluginManager::brokenEngineFails()
{
    const QString folder = installFolder({"RavelSieve"});
    QVERIFY(!folder.isEmpty());
    QFile engine(folder + "/RavelKiln.so");
    QVERIFY(engine.open(QIODevice::WriteOnly));
    // A file that is not a library makes loading the engine fail.
    engine.write("no library at all");
    engine.close();
    TKVFPluginManager manager(folder);
    QVERIFY(!manager.Init());
    QVERIFY(log().contains("[Error] Load RavelKiln failed"));

    // A module as the engine has no RavelKiln_Init.
    QVERIFY(QFile::remove(folder + "/RavelKiln.so"));
    QVERIFY(QFile::copy(folder + "/RavelSieve.so", folder + "/RavelKiln.so"));
    // The same manager retries Init after a failed one.
    QVERIFY(!manager.Init());
    QVERIFY(log().contains("[Error] VF init failed"));
}

void TestVFPluginManager::paramBuffersOfLoom()
{
    const QString folder = installFolder(kAllModules);
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());

    TKVFParamBuffer* record = nullptr;
    int length = 0;
    // A "!" name is bound to RavelLoom, which receives the name without the "!" and whose buffer
    // GetModuleParam returns; length receives the requested 24.
    manager.GetParamBuffer("!Sparkle", 24, &record, &length);
    QVERIFY(record);
    QCOMPARE(QByteArray(record->family), QByteArray("RavelLoom"));
    QCOMPARE(QByteArray(static_cast<const char*>(TKVFPluginManager::GetModuleParam(record))),
             QByteArray("buffer of Sparkle"));
    QCOMPARE(length, 24);
    QCOMPARE(calls(manager, "RavelLoom"), QStringLiteral("GetParamBuffer(Sparkle);"));
    // Releasing the record hands the module's buffer back to it.
    manager.ReleaseParamBuffer(record);
    QCOMPARE(calls(manager, "RavelLoom"),
             QStringLiteral("GetParamBuffer(Sparkle);ReleaseParamBuffer(buffer of Sparkle);"));

    // Names without "!" have no module bound to them.
    TKVFParamBuffer* plain = nullptr;
    manager.GetParamBuffer("Sparkle", 24, &plain, &length);
    QVERIFY(!plain);
    // A name without "!" reaches no module, so RavelSieve's record stays empty.
    QCOMPARE(calls(manager, "RavelSieve"), QString());
    // GetModuleParam and ReleaseParamBuffer both accept null.
    QVERIFY(!TKVFPluginManager::GetModuleParam(nullptr));
    manager.ReleaseParamBuffer(nullptr);
}

void TestVFPluginManager::effectNamesGoToTheEngine()
{
    const QString folder = installFolder(kAllModules);
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());
    TKVFParamBuffer* record = nullptr;
    manager.GetParamBuffer("!Glow", 8, &record, nullptr);
    QVERIFY(record);

    int context = 0;
    // Each call returns 7 while the engine is loaded.
    QCOMPARE(manager.SetEffectNameParam("mark.png", &context, &context, "!Glow", record, 3), 7);
    QCOMPARE(manager.SetEffectNameParam("mark.png", nullptr, nullptr, "Blur", nullptr, 4), 7);
    QCOMPARE(manager.SetEffectNameParam("mark.png", nullptr, nullptr, nullptr, nullptr, 5), 7);
    // Skips the first four entries, Init and the three LoadModule calls; a "!" name goes to
    // RavelLoom with a callback and its buffer, other or null names go to RavelSieve with nulls.
    QCOMPARE(calls(manager, "RavelKiln").section(';', 4),
             QStringLiteral("SetName(RavelLoom,mark.png,callback,Glow,buffer of Glow,3);"
                            "SetName(RavelSieve,mark.png,null,Blur,null,4);"
                            "SetName(RavelSieve,mark.png,null,null,null,5);"));
    // A null file name returns 0.
    QCOMPARE(manager.SetEffectNameParam(nullptr, nullptr, nullptr, "Blur", nullptr, 4), 0);
    manager.ReleaseParamBuffer(record);
}

void TestVFPluginManager::unInitAllowsAFreshInit()
{
    const QString folder = installFolder(kAllModules);
    QVERIFY(!folder.isEmpty());
    TKVFPluginManager manager(folder);
    QVERIFY(manager.Init());
    manager.UnInit();
    // After UnInit the engine's symbols are no longer reachable.
    QVERIFY(!manager.GetProcessAddress("RavelKiln", "StandIn_Calls"));
    QVERIFY(manager.Init());
    // A fresh Init starts the engine's record over from Init.
    QVERIFY(calls(manager, "RavelKiln").startsWith("Init();LoadModule(RavelSieve.so);"));
}

void TestVFPluginManager::defaultFolderIsBesideTheProgram()
{
    // The default folder is lib beside the program's parent folder: a program in /opt/app/bin
    // gives /opt/app/lib.
    QDir programFolder(QCoreApplication::applicationDirPath());
    QVERIFY(programFolder.cdUp());
    QCOMPARE(TKVFPluginManager::defaultLibraryFolder(), programFolder.path() + "/lib");
    QVERIFY(TKVFPluginManager::GetInstance());
    // GetInstance returns the same non-null manager on every call.
    QCOMPARE(TKVFPluginManager::GetInstance(), TKVFPluginManager::GetInstance());
}

QTEST_GUILESS_MAIN(TestVFPluginManager)
#include "tst_vfpluginmanager.moc"
