#pragma once

#include "QBaseAppConfigure.h"

// The settings every product shares, in the section "COMMON" of
// "ProjectDatas.xml". The shell's own settings class derives from it and
// binds its keys after these, calling the base InitValues and BindValues first.
class QBaseCommonAppConfigure : public QBaseAppConfigure
{
public:
    static constexpr const char* kSection = "COMMON";
    static constexpr const char* kFileName = "ProjectDatas.xml";

    QBaseCommonAppConfigure() = default;
    ~QBaseCommonAppConfigure() override = default;

    bool loadValues() override;
    bool saveValues() override;
    void InitValues() override;
    void BindValues() override;
    virtual bool setAppPath(const QString& path);
    virtual bool loadAppPath();

    QString appPath() const;

    QString m_defaultOpenPath;
    QString m_displayLanguage;
    bool m_popCloseMessage = true;
    bool m_autoUpdate = true;
    bool m_autoCloseMin = true;
    bool m_showLogs = false;
};
