#include "ChatAppCatalog.h"

#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "WhatsAppReader.h"

namespace ravel {

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::unique_ptr<ChatAppReader> makeWhatsAppReader()
{
    return std::make_unique<WhatsAppReader>();
}

} // namespace

const std::vector<ChatApp>& ChatAppCatalog::apps()
{
    static const std::vector<ChatApp> catalog = {
        {DEVDATA_CATEGORY_WHATSAPP, "WhatsApp", "net.whatsapp.WhatsApp",
         "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", &makeWhatsAppReader},
        {DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "WhatsApp Business", "net.whatsapp.WhatsAppSMB",
         "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "ChatStorage.sqlite", &makeWhatsAppReader},
    };
    return catalog;
}

std::vector<const ChatApp*> ChatAppCatalog::appsOf(devdata_data_category_t categories)
{
    std::vector<const ChatApp*> result;
    for (const ChatApp& app : apps()) {
        if (categories & app.category)
            result.push_back(&app);
    }
    return result;
}

bool ChatAppCatalog::ownsDomain(const ChatApp& app, const std::string& domain)
{
    const std::string bundle = app.bundleId;
    return domain == "AppDomain-" + bundle || startsWith(domain, "AppDomainPlugin-" + bundle + ".")
        || startsWith(domain, "AppDomainGroup-group." + bundle + ".");
}

bool ChatAppCatalog::hasData(const ArchiveSession& session, const ChatApp& app)
{
    if (!session.isManifestOpen()) {
        for (const BackupApplication& application : session.applications()) {
            if (application.bundleId == app.bundleId)
                return true;
        }
        return false;
    }
    return session.hasFile(BackupPaths::fileIdFor(app.dataDomain, app.databasePath));
}

} // namespace ravel
