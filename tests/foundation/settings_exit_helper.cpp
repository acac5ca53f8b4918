// Runs the settings holder as the program does and ends normally, so that a
// test can look at what the holder wrote at exit.
//   settings_exit_helper <settings file> <display language> <backup path>
// Prints what it loaded as "<display language>|<backup path>|<show logs>".

#include "ProgramSettings.h"
#include "QTKProjectSetting.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;

    auto* settings = new ProgramSettings;
    settings->setAppPath(args[1]);
    QTKProjectSetting::projectInstance()->setProDataConfig(settings);
    QTextStream(stdout) << settings->m_displayLanguage << '|' << settings->m_backupPath << '|'
                        << (settings->m_showLogs ? "1" : "0");

    settings->m_displayLanguage = args[2];
    settings->m_backupPath = args[3];
    settings->m_showLogs = true;
    return 0;
}
