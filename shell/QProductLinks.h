#pragma once

#include <QString>

// Where users reach the maker: the support mail address of the settings
// ("sc_support_mail"), its default before the settings exist.
class QProductLinks
{
public:
    static QString supportMailAddress();
    // The phone maker's own article on a forgotten backup password.
    static QString forgottenBackupPasswordArticle();
};
