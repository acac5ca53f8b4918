// Makes the demo device lab: two simulated iPhones with made-up chats of the five apps.
// Usage: parlowe_demo_lab <lab folder>. An existing lab there is replaced.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "DemoLab.h"
#include "ravel_device_sim.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: parlowe_demo_lab <lab folder>\n");
        return 2;
    }
    const QString lab = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString fresh = lab + QStringLiteral(".new");
    QDir(fresh).removeRecursively();
    if (!DemoLab::write(fresh)) {
        std::fprintf(stderr, "parlowe_demo_lab: could not write %s\n", qPrintable(fresh));
        QDir(fresh).removeRecursively();
        return 1;
    }
    // The password goes in the way the device library keeps it: as a salted digest.
    const bool protectedOk = devt_sim_set_lab(fresh.toUtf8().constData())
        && devt_sim_set_backup_password(DemoLab::kJonasUdid, DemoLab::kJonasPassword) && devt_sim_set_lab(nullptr);
    if (!protectedOk || (QDir(lab).exists() && !QDir(lab).removeRecursively()) || !QDir().rename(fresh, lab)) {
        std::fprintf(stderr, "parlowe_demo_lab: could not put the lab in place at %s\n", qPrintable(lab));
        return 1;
    }
    std::printf("Demo device lab written to %s\n", qPrintable(lab));
    return 0;
}
