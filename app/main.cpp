#include "MainWindow.h"
#include "QLogMessageHandler.h"
#include "QProcessMemory.h"
#include "QTKFontSubstitution.h"
#include "QTKTranslucentFallback.h"
#include "QUiAnyUtiliy.h"
#include "QtSingleApplication.h"

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Chats, settings and the file dialog's history are the user's alone,
    // whatever writes them (Qt's own settings files among them).
    ::umask(S_IRWXG | S_IRWXO);
    // Debug lines and warnings go to the log, never to the terminal.
    QLogMessageHandler::install();
    QProcessMemory::setHeapPolicy();
    QUiAnyUtiliy::QDpiScaleInit();
    QtSingleApplication app(argc, argv, true);
    QTKFontSubstitution::install();
    QTKTranslucentFallback::install();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("helvetica neue"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    // A later start only hands the running instance an empty message, which
    // brings its window to the front.
    if (app.isRunning())
        return app.sendMessage(QString(), 5000) ? 0 : 1;

    MainWindow window(nullptr);
    app.setActivationWindow(&window, true);
    window.show();
    return app.exec();
}
