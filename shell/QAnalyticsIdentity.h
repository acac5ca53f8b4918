#pragma once

#include <QString>

class QProjectSetting;

// Who the analytics client reports as: this machine's client id and the
// measurement identifiers, all taken from the settings. Never logged.
struct QAnalyticsIdentity
{
    QString clientId;
    QString productTitle;
    QString measurementId;
    QString apiSecret;

    // The client id is the machine identifier, "+" and the settings' client suffix.
    static QAnalyticsIdentity fromSettings(const QProjectSetting& setting, const QString& machineId);
};
