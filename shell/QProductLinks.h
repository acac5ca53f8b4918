#pragma once

#include <QString>

// Where users reach the maker.
class QProductLinks
{
public:
    static QString supportMailAddress();
};
