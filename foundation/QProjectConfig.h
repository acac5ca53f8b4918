#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

// The product identity and the look constants that every window shares.
// One per process, filled by the shell at start-up and only read afterwards.
class QProjectConfig
{
public:
    static QProjectConfig* getProjectConfig();
    static void releaseProjectConfig();

    QString companyName() const;
    void setCompanyName(const QString& name);
    QString projectName() const;
    void setProjectName(const QString& name);
    QString projectShortName() const;
    void setProjectShortName(const QString& name);
    QString projectVersionName() const;
    void setProjectVersionName(const QString& name);

    QMargins getTransparentMargins() const;
    void setTransparentMargins(int width);
    void setTransparentMargins(int left, int top, int right, int bottom);
    void setTransparentMargins(QMargins& margins);

    void setDlgTopAndBottom(int top, int bottom);
    int dlgTop() const;
    int dlgBottom() const;

    void setFont(const QFont& font);
    QFont font() const;

private:
    struct Private;

    QProjectConfig();
    ~QProjectConfig();
    QProjectConfig(const QProjectConfig&) = delete;
    QProjectConfig& operator=(const QProjectConfig&) = delete;

    Private* d;
};
