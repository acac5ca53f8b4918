/*
 * Gathers every path helper as static functions over static settings, so there is one
 * configuration per process and it is never instantiated. The setters only change later path
 * requests; the application folder and resource root, once computed, stay fixed. The folder
 * getters create the folders they return.
 */
#pragma once

#include <QString>

// Builds every folder of the program (resources, temporary, documents,
// application data, log) and normalises the paths that pass through it.
class QTKProjectPath
{
public:
    static void formatPath(QString& path);

    static QString getApplicationDirPath();
    // An empty relative path gives the resource root itself, with the prefix folder when one is
    // set.
    static QString getResourcePath(QString relative = QString());
    static void setResourcePathPrefix(const QString& prefix);
    static QString resourcePathPrefix();

    // An empty name or version falls back to the project configuration's values.
    static QString getTempSavePath(QString name = QString(), QString version = QString());
    static QString getDocumentPath(QString name = QString(), QString version = QString());
    static QString getAppDataPath(QString name = QString(), QString version = QString());
    static QString getLogFilePath(const QString& company = QString(), const QString& product = QString());

    static void setCommonPathPrefix(const QString& prefix);
    static QString commonPathPrefix();
    static void setUseProjectShortName(bool use);
    static bool isUseProjectShortName();
    // A non-empty fixed name replaces the configured project name in every product folder.
    static void setFixProjectName(const QString& name);
    static QString getFixProjectName();

private:
    static QString productFolder(QString base, const QString& name, const QString& version);

    static QString m_resPrefix;
    static QString m_comPathPrefix;
    static bool m_bUseProjectShortName;
    static QString m_fixProjectName;
};
