/*
 * Sets up the product identity and the look of message boxes. InitProject writes the names, the
 * transparent margin and the dialog band heights into the shared QProjectConfig object, and
 * InitMessageBox registers MessageBoxOptionCallback with QTKMessageBox. The callback then fills in
 * each option it is given with translated button texts, colours, fonts and sizes. releseProject
 * hands the shared configuration back through releaseProjectConfig.
 */
#include "QInitProject.h"

#include "QProjectConfig.h"
#include "QTKMessageBox.h"
#include "QTKMessageBoxOption.h"
#include "QTKProjectPath.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// Passed to the configuration as the transparent margin around windows.
constexpr int kTransparentMargin = 8;
constexpr int kDialogTitleHeight = 22;
constexpr int kDialogBottomHeight = 50;

const QColor kTextGrey(57, 57, 57);
const QColor kAccentBlue(39, 130, 225);

// Uses a pixel size, so the text keeps the same pixel height on every screen density rather than
// scaling like a point size.
QFont designFont(int pixelSize)
{
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

void QInitProject::InitProject(QWidget* widget)
{
    QProjectConfig* config = QProjectConfig::getProjectConfig();
    // The company, the full product name and the short name are set as three separate fields of
    // the configuration.
    config->setCompanyName(QStringLiteral("Corvane"));
    config->setProjectName(QStringLiteral("Corvane Parlowe"));
    config->setProjectShortName(QStringLiteral("Parlowe"));
    config->setTransparentMargins(kTransparentMargin);
    config->setDlgTopAndBottom(kDialogTitleHeight, kDialogBottomHeight);
    if (widget)
        config->setFont(widget->font());
}

void QInitProject::InitMessageBox()
{
    // Only the function pointer is stored; the look is applied each time a box asks for its
    // option.
    QTKMessageBox::setOptionCallback(&QInitProject::MessageBoxOptionCallback);
}

void QInitProject::releseProject()
{
    QProjectConfig::releaseProjectConfig();
}

void QInitProject::MessageBoxOptionCallback(QTKMessageBoxOption* option)
{
    if (!option)
        return;
    // Translated at every new box, so a box follows a change of language.
    option->okText = QCoreApplication::translate("QObject", "OK");
    // The texts are looked up in the "QObject" context, so their translations must be filed under
    // that context.
    option->cancelText = QCoreApplication::translate("QObject", "Cancel");
    option->yesText = QCoreApplication::translate("QObject", "Yes");
    option->noText = QCoreApplication::translate("QObject", "No");
    option->buttonTextColors = QTKStateColors{kAccentBlue, Qt::white, Qt::white, Qt::white};
    option->defaultButtonTextColors = QTKStateColors{Qt::white, Qt::white, Qt::white, Qt::white};
    // Only the default button gets this picture; its white text in every state is meant to sit on
    // top of it.
    option->defaultButtonImage = QTKProjectPath::getResourcePath(QStringLiteral("/image/common/btn_common.png"));
    option->titleFont = designFont(13);
    option->messageFont = designFont(14);
    // Sets both roles in every colour group so the title and the message draw grey whether or not
    // the window is active.
    option->palette.setColor(QPalette::All, QPalette::WindowText, kTextGrey);
    option->palette.setColor(QPalette::All, QPalette::Text, kTextGrey);
    option->titleBandHeight = 10;
    option->bottomBandHeight = 60;
    option->iconRaise = 0;
    option->buttonPlacement = 1;
    option->closeEnabled = false;
    option->fixedWidth = 316;
    option->fixedHeight = -1;
    option->reserved = false;
    option->keepProjectTitle = false;
}
