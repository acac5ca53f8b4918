#include "QProductLinks.h"

QString QProductLinks::supportMailAddress()
{
    return QStringLiteral("support@corvane.com");
}
