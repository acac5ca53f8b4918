/*
 * Fills a message box option with English button texts, a picture folder under the resource path,
 * and the fonts, band heights and shadow margins of the project configuration.
 */
#include "QTKMessageBoxOption.h"

#include "QKvAnyUtiliy.h"
#include "QProjectConfig.h"

QTKMessageBoxOption::QTKMessageBoxOption()
    : okText(QStringLiteral("OK"))
    , cancelText(QStringLiteral("Cancel"))
    , yesText(QStringLiteral("Yes"))
    , noText(QStringLiteral("No"))
    , pictureFolder(QKvAnyUtiliy::getResourcePath() + QStringLiteral("/pic/"))
{
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    titleFont = config->font();
    messageFont = config->font();
    titleBandHeight = config->dlgTop();
    bottomBandHeight = config->dlgBottom();
    margins = config->getTransparentMargins();
}
