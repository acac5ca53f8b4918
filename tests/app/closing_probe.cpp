// The program's start and end with no user: the main window is built, shown
// and closed by its close button at once, and the process ends as the program
// does, so that the settings are written at exit.
#include "MainWindow.h"
#include "QTKBaseButton.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        for (QTKBaseButton* button : window.findChildren<QTKBaseButton*>()) {
            if (button->isVisible() && button->toolTip() == QLatin1String("Close"))
                button->click();
        }
    });
    return app.exec();
}
