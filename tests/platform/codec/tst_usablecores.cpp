// The cores the program's media jobs take turns by: its affinity's, fewer
// where a cgroup's CPU quota allows less time, read from a hierarchy and a
// membership laid out here as the kernel shows them.

#include "UsableCores.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <sched.h>

namespace {

// The cores this test may run on, as the kernel tells it.
int affinityCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

} // namespace

class TestUsableCores : public QObject
{
    Q_OBJECT

private slots:
    void quotaCountsBesideAffinity_data();
    void quotaCountsBesideAffinity();
};

void TestUsableCores::quotaCountsBesideAffinity_data()
{
    QTest::addColumn<QByteArray>("membership"); // /proc/self/cgroup
    QTest::addColumn<QStringList>("quotas"); // "FOLDER=CONTENT" of cpu.max files, FOLDER under the mount
    QTest::addColumn<int>("quotaCores"); // what the quotas allow; 0 for no bound

    QTest::newRow("no quota") << QByteArray("0::/user.slice/app\n") << QStringList{"user.slice/app=max 100000\n"}
                              << 0;
    QTest::newRow("a core in time") << QByteArray("0::/app\n") << QStringList{"app=100000 100000\n"} << 1;
    QTest::newRow("a core and a half, rounded up")
        << QByteArray("0::/app\n") << QStringList{"app=150000 100000\n"} << 2;
    QTest::newRow("a fifth of a core") << QByteArray("0::/app\n") << QStringList{"app=20000 100000\n"} << 1;
    QTest::newRow("a parent's quota below the group's own")
        << QByteArray("0::/slice/app\n") << QStringList{"slice=100000 100000\n", "slice/app=400000 100000\n"} << 1;
    QTest::newRow("the group's quota below its parent's")
        << QByteArray("0::/slice/app\n") << QStringList{"slice=400000 100000\n", "slice/app=100000 100000\n"} << 1;
    // In a cgroup namespace a container's group is the root it sees.
    QTest::newRow("a quota at the root a container sees")
        << QByteArray("0::/\n") << QStringList{"=100000 100000\n"} << 1;
    // cgroup v1 lines name controllers; the quota read is v2's.
    QTest::newRow("v1 lines beside the v2 line")
        << QByteArray("4:cpu,cpuacct:/other\n0::/app\n") << QStringList{"app=100000 100000\n", "other=max 100000\n"}
        << 1;
    QTest::newRow("a quota past the cores allowed")
        << QByteArray("0::/app\n") << QStringList{"app=409600000 100000\n"} << 4096;
    QTest::newRow("no period") << QByteArray("0::/app\n") << QStringList{"app=100000\n"} << 0;
    QTest::newRow("a quota of nothing") << QByteArray("0::/app\n") << QStringList{"app=0 100000\n"} << 0;
    QTest::newRow("no v2 line") << QByteArray("4:cpu:/app\n") << QStringList{"app=100000 100000\n"} << 0;
    // The membership names a folder under the mount, never one beside it.
    QTest::newRow("a group climbing out of the mount")
        << QByteArray("0::/../beside\n") << QStringList{"../beside=100000 100000\n"} << 0;
}

void TestUsableCores::quotaCountsBesideAffinity()
{
    QFETCH(QByteArray, membership);
    QFETCH(QStringList, quotas);
    QFETCH(int, quotaCores);
    const int allowed = affinityCores();
    QVERIFY(allowed > 0);
    QTemporaryDir folder;
    const QString mount = folder.filePath("cgroup");
    QVERIFY(QDir().mkpath(mount));
    for (const QString& quota : quotas) {
        const QString relative = quota.section('=', 0, 0);
        QVERIFY(writeFile(QDir::cleanPath(mount + '/' + relative + "/cpu.max"), quota.section('=', 1).toUtf8()));
    }
    const QString membershipFile = folder.filePath("cgroup-membership");
    QVERIFY(writeFile(membershipFile, membership));
    const int expected = quotaCores > 0 ? std::min(allowed, quotaCores) : allowed;
    QCOMPARE(ravel::UsableCores::count(QFile::encodeName(mount).toStdString(),
                                       QFile::encodeName(membershipFile).toStdString()),
             expected);
}

QTEST_GUILESS_MAIN(TestUsableCores)
#include "tst_usablecores.moc"
