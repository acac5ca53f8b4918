// A miniature of the program's start-up road for the single-instance tests:
// the first start serves and reports whether its window came to the front
// when a message arrived; a later start hands over the empty message and ends
// with 0 when it was delivered, 1 when not.
#include "QtSingleApplication.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool isInFront(const QWidget& window)
{
    return !(window.windowState() & Qt::WindowMinimized) && window.isActiveWindow();
}

// Activation reaches the window through the window system a little later.
void reportWhenInFront(QWidget& window, int triesLeft)
{
    if (isInFront(window) || triesLeft == 0) {
        report(isInFront(window) ? QStringLiteral("front") : QStringLiteral("behind"));
        return;
    }
    QTimer::singleShot(20, &window, [&window, triesLeft] { reportWhenInFront(window, triesLeft - 1); });
}

} // namespace

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    if (app.isRunning())
        return app.sendMessage(QString(), 5000) ? 0 : 1;

    QWidget window;
    window.resize(240, 120);
    app.setActivationWindow(&window, true);
    QObject::connect(&app, &QtSingleApplication::messageReceived, &window, [&window](const QString& message) {
        report(QStringLiteral("message:") + message);
        reportWhenInFront(window, 100);
    });
    window.showMinimized();
    report(QStringLiteral("serving"));
    return app.exec();
}
