#pragma once

#include "CBaseSetting.h"

#include <QString>

// The application's settings object: a settings file and the binder that ties
// the object's fields to it. Subclasses set defaults and bind their fields.
class QBaseAppConfigure
{
public:
    QBaseAppConfigure() = default;
    virtual ~QBaseAppConfigure() = default;

    virtual bool loadValues() = 0;
    virtual bool saveValues() = 0;
    virtual void InitValues() = 0;
    virtual void BindValues() = 0;

protected:
    QString m_appPath;
    CBaseSetting m_setting;

private:
    QBaseAppConfigure(const QBaseAppConfigure&) = delete;
    QBaseAppConfigure& operator=(const QBaseAppConfigure&) = delete;
};
