/*
 * Holds the product names, dialog top and bottom, transparent margins and font in a private block,
 * in one instance made on first getProjectConfig and deleted by releaseProjectConfig. The getters
 * return what the setters stored; dlgTop is 22 and dlgBottom 50 until set.
 */
#include "QProjectConfig.h"

struct QProjectConfig::Private
{
    QString companyName;
    QString projectName;
    QString projectShortName;
    QString versionName;
    int dlgTop = 22;
    int dlgBottom = 50;
    QMargins transparentMargins;
    QFont font;
};

namespace {
// Made by the first getProjectConfig; after releaseProjectConfig, a later call makes a fresh
// instance with the defaults again.
QProjectConfig* s_projectConfig = nullptr;
}

QProjectConfig* QProjectConfig::getProjectConfig()
{
    if (!s_projectConfig)
        s_projectConfig = new QProjectConfig;
    return s_projectConfig;
}

void QProjectConfig::releaseProjectConfig()
{
    // Pointers taken from getProjectConfig earlier no longer point to a live object.
    delete s_projectConfig;
    s_projectConfig = nullptr;
}

// d is owned here and deleted in the destructor; copying is deleted, so no two instances share it.
QProjectConfig::QProjectConfig() : d(new Private) {}

QProjectConfig::~QProjectConfig()
{
    delete d;
}

QString QProjectConfig::companyName() const { return d->companyName; }
void QProjectConfig::setCompanyName(const QString& name) { d->companyName = name; }
QString QProjectConfig::projectName() const { return d->projectName; }
void QProjectConfig::setProjectName(const QString& name) { d->projectName = name; }
QString QProjectConfig::projectShortName() const { return d->projectShortName; }
void QProjectConfig::setProjectShortName(const QString& name) { d->projectShortName = name; }
QString QProjectConfig::projectVersionName() const { return d->versionName; }
void QProjectConfig::setProjectVersionName(const QString& name) { d->versionName = name; }

QMargins QProjectConfig::getTransparentMargins() const { return d->transparentMargins; }

void QProjectConfig::setTransparentMargins(int width)
{
    // One width on all four sides: 8 gives QMargins(8, 8, 8, 8).
    d->transparentMargins = QMargins(width, width, width, width);
}

void QProjectConfig::setTransparentMargins(int left, int top, int right, int bottom)
{
    d->transparentMargins = QMargins(left, top, right, bottom);
}

void QProjectConfig::setTransparentMargins(QMargins& margins)
{
    d->transparentMargins = margins;
}

void QProjectConfig::setDlgTopAndBottom(int top, int bottom)
{
    d->dlgTop = top;
    d->dlgBottom = bottom;
}

int QProjectConfig::dlgTop() const { return d->dlgTop; }
int QProjectConfig::dlgBottom() const { return d->dlgBottom; }
void QProjectConfig::setFont(const QFont& font) { d->font = font; }
QFont QProjectConfig::font() const { return d->font; }
