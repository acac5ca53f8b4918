/*
 * Builds the translated damage message, with the app's name in place of %1.
 */
#include "QAppDamageText.h"

QString QAppDamageText::issue(const QString& appName)
{
    return tr("The %1 data in this backup is damaged, so its chats cannot be shown, exported or restored. Nothing "
              "on any device was changed.")
        .arg(appName);
}
