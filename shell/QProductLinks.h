#pragma once

#include <QString>

// Where users reach the maker.
class QProductLinks
{
public:
    static QString supportMailAddress();
    // The phone maker's own article on a forgotten backup password.
    static QString forgottenBackupPasswordArticle();
};
