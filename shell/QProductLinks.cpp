#include "QProductLinks.h"

#include "QProjectSetting.h"

QString QProductLinks::supportMailAddress()
{
    const QProjectSetting* setting = QProjectSetting::current();
    return setting ? setting->m_supportMail : QLatin1String(QProjectSetting::kDefaultSupportMail);
}

QString QProductLinks::forgottenBackupPasswordArticle()
{
    return QStringLiteral("https://support.apple.com/en-us/HT205220");
}
