/*
 * Builds the translated message for unreadable app data, with the app's name in place of %1.
 */
#include "QAppVersionText.h"

QString QAppVersionText::issue(const QString& appName)
{
    return tr("This version of %1's data cannot be read, so its chats cannot be shown or exported. The backup is "
              "not damaged: it can still be restored to a phone.")
        .arg(appName);
}
