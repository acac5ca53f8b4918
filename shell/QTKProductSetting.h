#pragma once

#include <QString>

// The product's web pages and its update check. Every page is the maker's
// redirect endpoint on the web-service host of the settings
// ("sc_web_api_host"), naming the product, the page and the language:
//   <host>/api/product/redirect?pid=97636&page_type=<page>&lang=<code>
class QTKProductSetting
{
public:
    QTKProductSetting() = delete;

    // The short language code of the links ("en" until set).
    static void setProductLanguage(const QString& code);

    static QString getProductHomeUrl();
    static QString getProductHelpUrl();
    static QString getProductUserGuideUrl();
    static QString getProductFAQsUrl();
    static QString getProductSupportCenterUrl();
    static QString getProductPageUrl();
    static QString getProductYouTubeUrl();

    // The user-started update check.
    static void checkForUpdate();
    static void setAutoCheckUpdate(bool on);

private:
    static QString pageUrl(const char* pageType);
};
