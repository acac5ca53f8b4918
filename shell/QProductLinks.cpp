/*
 * Returns the fixed support contact and help-article addresses that the program offers users.
 */
#include "QProductLinks.h"

QString QProductLinks::supportMailAddress()
{
    return QStringLiteral("support@corvane.com");
}

QString QProductLinks::forgottenBackupPasswordArticle()
{
    return QStringLiteral("https://support.apple.com/en-us/HT205220");
}
