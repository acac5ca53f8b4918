/*
 * Builds the product's web page links from the settings' web-service host, a fixed product id, a
 * page type and a language code. It also passes update requests on to the platform layer. The
 * language is a file-level value that starts as "en" and changes only through setProductLanguage.
 */
#include "QTKProductSetting.h"

#include "QProjectSetting.h"
#include "QTKProjectPlatform.h"

namespace {

const char* const kProductId = "97636";

QString s_productLanguage = QStringLiteral("en");

QString webApiHost()
{
    const QProjectSetting* setting = QProjectSetting::current();
    // Without current settings, the built-in default host is used.
    QString host = setting ? setting->m_webApiHost : QLatin1String(QProjectSetting::kDefaultWebApiHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

} // namespace

void QTKProductSetting::setProductLanguage(const QString& code)
{
    s_productLanguage = code;
}

QString QTKProductSetting::pageUrl(const char* pageType)
{
    return webApiHost()
           + QStringLiteral("/api/product/redirect?pid=%1&page_type=%2")
                 .arg(QLatin1String(kProductId), QLatin1String(pageType))
           + QStringLiteral("&lang=%1").arg(s_productLanguage);
}

QString QTKProductSetting::getProductHomeUrl() { return pageUrl("home"); }
QString QTKProductSetting::getProductHelpUrl() { return pageUrl("help"); }
QString QTKProductSetting::getProductUserGuideUrl() { return pageUrl("help"); }
QString QTKProductSetting::getProductFAQsUrl() { return pageUrl("faq"); }
QString QTKProductSetting::getProductSupportCenterUrl() { return pageUrl("support"); }
QString QTKProductSetting::getProductPageUrl() { return pageUrl("home"); }
QString QTKProductSetting::getProductYouTubeUrl() { return pageUrl("youtube"); }

void QTKProductSetting::checkForUpdate()
{
    QTKProjectPlatform::checkForUpdate();
}

void QTKProductSetting::setAutoCheckUpdate(bool on)
{
    QTKProjectPlatform::setAutoCheckUpdate(on);
}
