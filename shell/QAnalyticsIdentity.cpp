/*
 * Builds the identity by joining the machine identifier and the settings' suffix with "+", so "m1"
 * and "7" give "m1+7". The measurement fields are copied from the settings.
 */
#include "QAnalyticsIdentity.h"

#include "QProjectSetting.h"

QAnalyticsIdentity QAnalyticsIdentity::fromSettings(const QProjectSetting& setting, const QString& machineId)
{
    QAnalyticsIdentity identity;
    identity.clientId = QStringLiteral("%1+%2").arg(machineId, setting.m_gaClientSuffix);
    identity.productTitle = QStringLiteral("Corvane Parlowe");
    identity.measurementId = setting.m_gaMeasurementId;
    identity.apiSecret = setting.m_gaApiSecret;
    return identity;
}
