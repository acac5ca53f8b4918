/*
 * Turns one device.json object into a DeviceFacts record. Each key is read with a type check, and
 * a missing key or one of another type falls back to a default, so a sparse file still gives a
 * full record. Only a missing or empty udid rejects the object. Installed apps come from an
 * explicit list or, failing that, from which app data folders exist in the device folder. Equality
 * compares every field, the password hash included.
 */
#include "DeviceFacts.h"

#include <QDir>
#include <QJsonArray>
#include <tuple>

#include "AppDomains.h"

namespace ravel {

namespace {

std::string text(const QJsonObject& object, const char* key, const char* fallback)
{
    // A value of another type counts as missing, so {"name": 5} gives the fallback.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toStdString() : std::string(fallback);
}

bool flag(const QJsonObject& object, const char* key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a JSON bool counts: "connected": 1 or "connected": "true" keeps the fallback.
    return value.isBool() ? value.toBool() : fallback;
}

// An ECID is 64 bits, more than a JSON number holds exactly: hexadecimal text ("0x...")
// or decimal text; a small plain number is taken too.
uint64_t ecidOf(const QJsonValue& value)
{
    // A plain number is truncated to an integer, and zero or a negative number gives 0.
    if (value.isDouble())
        return value.toDouble() > 0 ? uint64_t(value.toDouble()) : 0;
    const QString text = value.toString().trimmed();
    bool ok = false;
    // "0x1F" and "0X1f" parse the digits after the prefix in base 16, giving 31, while "31" parses
    // in base 10. Any unparsable text, a missing key included, gives 0.
    const uint64_t ecid = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? text.mid(2).toULongLong(&ok, 16)
        : text.toULongLong(&ok, 10);
    return ok ? ecid : 0;
}

std::set<std::string> installedAppsOf(const QJsonObject& object, const std::string& deviceFolder)
{
    std::set<std::string> apps;
    const QJsonValue listed = object.value(QLatin1String("installedApps"));
    // An "installedApps" array is final, even when empty: the device folder is not looked at then.
    if (listed.isArray()) {
        for (const QJsonValue& app : listed.toArray())
            apps.insert(app.toString().toStdString());
        return apps;
    }
    const QDir folder(QString::fromStdString(deviceFolder));
    for (const ChatApp& app : AppDomains::all()) {
        // An app counts as installed when either its group domain or its app domain exists as an
        // entry of the device folder.
        if (folder.exists(QLatin1String(app.groupDomain)) || folder.exists(QLatin1String(app.appDomain)))
            apps.insert(app.bundleId);
    }
    return apps;
}

} // namespace

bool DeviceFacts::fromJson(const QJsonObject& object, const std::string& deviceFolder, DeviceFacts& facts)
{
    // Reset first, so that keys the object lacks keep the struct's defaults rather than values
    // from an earlier read.
    facts = DeviceFacts();
    facts.udid = text(object, "udid", "");
    if (facts.udid.empty())
        return false;
    facts.ecid = ecidOf(object.value(QLatin1String("ecid")));
    facts.name = text(object, "name", "iPhone");
    facts.productType = text(object, "productType", "iPhone14,5");
    facts.iosVersion = text(object, "iosVersion", "17.5.1");
    facts.serialNumber = text(object, "serialNumber", "");
    facts.imei = text(object, "imei", "");
    facts.phoneNumber = text(object, "phoneNumber", "");
    facts.brand = text(object, "brand", "Apple");
    facts.mode = text(object, "mode", "Normal");
    facts.connectType = text(object, "connectType", "USB");
    facts.connected = flag(object, "connected", true);
    facts.activated = flag(object, "activated", true);
    facts.findMy = flag(object, "findMy", false);
    facts.trusted = flag(object, "trusted", true);
    facts.locked = flag(object, "locked", false);
    facts.backupPassword = PasswordHash::fromJson(object.value(QLatin1String("backupPassword")).toObject());
    const int rounds = object.value(QLatin1String("backupPasswordRounds")).toInt();
    // A missing, zero or negative count keeps the default of 10000000 rounds.
    if (rounds > 0)
        facts.backupPasswordRounds = uint32_t(rounds);
    facts.installedApps = installedAppsOf(object, deviceFolder);
    // A missing or negative transferMillis becomes 0.
    facts.transferMillis = qMax(0, object.value(QLatin1String("transferMillis")).toInt());
    return true;
}

bool DeviceFacts::operator==(const DeviceFacts& other) const
{
    auto fields = [](const DeviceFacts& f) {
        return std::tie(f.udid, f.ecid, f.name, f.productType, f.iosVersion, f.serialNumber, f.phoneNumber, f.imei,
                        f.brand, f.mode, f.connectType, f.connected, f.activated, f.findMy, f.trusted,
                        f.locked, f.backupPasswordRounds, f.installedApps, f.transferMillis);
    };
    return fields(*this) == fields(other) && backupPassword == other.backupPassword;
}

} // namespace ravel
