/*
 * Runs the main window as a gallery page and, when a writer is given, hands the writer the
 * finished picture and ends the program. runShellGallery sets the display language, shows the
 * window, then uses three timers spaced kSettleMs apart. The first timer opens the page's menu,
 * dialog or restore view. The second opens the language list for "preferences-languages". The
 * third passes the window, a composed picture or the active modal dialog to the writer, then exits
 * with 0 if the writer returned true and 1 otherwise.
 */
#include "ShellGallery.h"

#include "MainWindow.h"
#include "QFunctionVBarWgt.h"
#include "QMainWidget.h"
#include "QTKBaseButton.h"
#include "QProjectSetting.h"
#include "QTKMenu.h"
#include "QTKProjectSetting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// Time for the window, and then the menu or dialog, to be shown and painted.
constexpr int kSettleMs = 300;

// The window with its open menu painted where the menu shows.
QPixmap windowWithMenu(MainWindow& window)
{
    // The window's grab leaves out the open menu, which is a separate pop-up. The menu's own grab
    // is therefore painted at its position, mapped from screen coordinates into window
    // coordinates.
    QPixmap shot = window.grab();
    QTKMenu* menu = window.helpMenu();
    QPainter painter(&shot);
    painter.drawPixmap(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    return shot;
}

// WhatsApp picked on the home page, then Restore pressed in the function bar.
void showRestoreFunction(MainWindow& window)
{
    auto* content = window.findChild<QMainWidget*>();
    if (!content)
        return;
    content->onSelectAppChange(Wat_Ui::WhatsApp);
    for (auto* bar : window.findChildren<QFunctionVBarWgt*>()) {
        if (!bar->isVisible())
            continue;
        for (auto* button : bar->findChildren<QTKBaseButton*>()) {
            // A button with no user variant would convert to 0, so the null check keeps it from
            // matching when the restore value is 0.
            if (button->getUserVariant().toInt() == Wat_Ui::Function_Restore && !button->getUserVariant().isNull())
                button->click();
        }
        // Only the first visible bar is searched.
        return;
    }
}

} // namespace

int runShellGallery(const QString& name, const QString& code, const std::function<bool(QWidget&)>& writer)
{
    const QStringList pages = {QStringLiteral("mainmenu"), QStringLiteral("preferences"),
                               QStringLiteral("preferences-languages"), QStringLiteral("about"),
                               QStringLiteral("mainwindow-restore")};
    // Returns -1 for a name this runner does not handle, before anything is created.
    if (!pages.contains(name))
        return -1;

    MainWindow window;
    QTKProLanguageSetting* languages = QTKProjectSetting::projectInstance()->getProLangSetting();
    if (QProjectSetting* setting = QProjectSetting::current()) {
        setting->m_displayLanguage = languages->getLangName(QTKProLanguageSetting::abbrToType(code));
        window.LangugeChangeSet(true);
    }
    window.show();

    QTimer::singleShot(kSettleMs, &window, [&window, name]() {
        if (name == QLatin1String("mainmenu"))
            window.OnMenu();
        else if (name == QLatin1String("mainwindow-restore"))
            showRestoreFunction(window);
        else if (name.startsWith(QLatin1String("preferences")))
            window.ActOnPreferDlg();
        else
            window.ActOnAbout();
    });
    // The language list open over the dialog, a drop-down list as the display shows it.
    if (name == QLatin1String("preferences-languages")) {
        QTimer::singleShot(2 * kSettleMs, &window, []() {
            if (QWidget* dialog = QApplication::activeModalWidget())
                if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("cmbLanguage")))
                    list->showPopup();
        });
    }
    if (writer) {
        QTimer::singleShot(3 * kSettleMs, &window, [&window, name, writer]() {
            bool written = false;
            if (name == QLatin1String("mainmenu")) {
                // For the menu page, a label holding the composed picture, sized to the picture's
                // logical size, is passed to the writer in place of the window.
                QLabel shown;
                shown.setPixmap(windowWithMenu(window));
                shown.resize(shown.pixmap(Qt::ReturnByValue).size() / shown.pixmap(Qt::ReturnByValue).devicePixelRatio());
                written = writer(shown);
                window.helpMenu()->close();
            } else if (name == QLatin1String("mainwindow-restore")) {
                written = writer(window);
            } else if (QWidget* dialog = QApplication::activeModalWidget()) {
                written = writer(*dialog);
                dialog->close();
            }
            QCoreApplication::exit(written ? 0 : 1);
        });
    }
    // Returns the code passed to QCoreApplication::exit. Without a writer nothing here calls exit,
    // and the loop runs until the application quits.
    return QApplication::exec();
}
