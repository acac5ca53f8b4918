/*
 * Loads and saves the shared COMMON settings through the binder in m_setting, at the path held in
 * m_appPath. loadValues resets the fields to their defaults and binds each one to its key before
 * it calls Load. setAppPath loads as soon as the path is set.
 */
#include "QBaseCommonAppConfigure.h"

#include "QTKProjectPath.h"

bool QBaseCommonAppConfigure::loadValues()
{
    // Defaults come first and binding second, so every bound field starts from a known value when
    // Load runs.
    InitValues();
    BindValues();
    return m_setting.Load(m_appPath);
}

bool QBaseCommonAppConfigure::saveValues()
{
    return m_setting.Save(m_appPath);
}

void QBaseCommonAppConfigure::InitValues()
{
    // Both strings start empty, three flags start on, and the log view starts off.
    m_defaultOpenPath.clear();
    m_displayLanguage.clear();
    m_popCloseMessage = true;
    m_autoUpdate = true;
    m_autoCloseMin = true;
    m_showLogs = false;
}

void QBaseCommonAppConfigure::BindValues()
{
    const QString section = QLatin1String(kSection);
    m_setting.Bind(section, QStringLiteral("sc_display_language"), SVT_STRING, &m_displayLanguage);
    m_setting.Bind(section, QStringLiteral("sc_default_open_path"), SVT_STRING, &m_defaultOpenPath);
    m_setting.Bind(section, QStringLiteral("bc_pop_close_message"), SVT_BOOL, &m_popCloseMessage);
    m_setting.Bind(section, QStringLiteral("bc_auto_update"), SVT_BOOL, &m_autoUpdate);
    m_setting.Bind(section, QStringLiteral("bc_auto_close_min"), SVT_BOOL, &m_autoCloseMin);
    m_setting.Bind(section, QStringLiteral("bc_show_logs"), SVT_BOOL, &m_showLogs);
}

bool QBaseCommonAppConfigure::setAppPath(const QString& path)
{
    // The path is stored, then passed to formatPath, and only the formatted path is loaded.
    m_appPath = path;
    QTKProjectPath::formatPath(m_appPath);
    return m_setting.Load(m_appPath);
}

bool QBaseCommonAppConfigure::loadAppPath()
{
    // The settings file sits directly in the application-data folder, as "<app
    // data>/ProjectDatas.xml".
    return setAppPath(QTKProjectPath::getAppDataPath() + QLatin1Char('/') + QLatin1String(kFileName));
}

QString QBaseCommonAppConfigure::appPath() const
{
    return m_appPath;
}
