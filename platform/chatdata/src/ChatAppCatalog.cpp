/*
 * Keeps the fixed table of known chat apps, built on first use, each with a factory for its reader
 * type. Callers pick apps by a category mask, test whether a backup domain belongs to an app, and
 * ask whether a backup holds an app's data, by manifest lookup when the manifest is open, else by
 * the backup's list of applications.
 */
#include "ChatAppCatalog.h"

#include "ArchiveSession.h"
#include "ChatText.h"
#include "KikReader.h"
#include "LineReader.h"
#include "ViberReader.h"
#include "WhatsAppReader.h"

namespace ravel {

namespace {

template <typename Reader>
std::unique_ptr<ChatAppReader> makeReader()
{
    return std::make_unique<Reader>();
}

} // namespace

const std::vector<ChatApp>& ChatAppCatalog::apps()
{
    // A function-local static, built once; pointers handed out by appsOf stay valid for the rest
    // of the program.
    static const std::vector<ChatApp> catalog = {
        {DEVDATA_CATEGORY_WHATSAPP, "WhatsApp", "net.whatsapp.WhatsApp",
         "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "ChatStorage.sqlite", nullptr,
         &makeReader<WhatsAppReader>},
        {DEVDATA_CATEGORY_WHATSAPP_BUSINESS, "WhatsApp Business", "net.whatsapp.WhatsAppSMB",
         "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "ChatStorage.sqlite", nullptr,
         &makeReader<WhatsAppReader>},
        {DEVDATA_CATEGORY_KIK, "Kik", "com.kik.chat", "AppDomainGroup-group.com.kik.chat",
         "cores/private/*/kik.sqlite", nullptr, &makeReader<KikReader>},
        {DEVDATA_CATEGORY_VIBER, "Viber", "com.viber", "AppDomainGroup-group.viber.share.container",
         "com.viber/database/Contacts.data", "AppDomain-com.viber", &makeReader<ViberReader>},
        {DEVDATA_CATEGORY_LINE, "LINE", "jp.naver.line", "AppDomainGroup-group.com.linecorp.line",
         "Library/Application Support/PrivateStore/P_*/Messages/Line.sqlite", "AppDomain-jp.naver.line",
         &makeReader<LineReader>},
    };
    return catalog;
}

std::vector<const ChatApp*> ChatAppCatalog::appsOf(devdata_data_category_t categories)
{
    std::vector<const ChatApp*> result;
    for (const ChatApp& app : apps()) {
        // A mask with several bits set returns each matching app in table order.
        if (categories & app.category)
            result.push_back(&app);
    }
    return result;
}

bool ChatAppCatalog::ownsDomain(const ChatApp& app, const std::string& domain)
{
    const std::string bundle = app.bundleId;
    // For bundle com.viber this accepts AppDomain-com.viber, AppDomainPlugin-com.viber.*,
    // AppDomainGroup-group.com.viber.*, and the listed data and media domains.
    return domain == app.dataDomain || (app.mediaDomain && domain == app.mediaDomain)
        || domain == "AppDomain-" + bundle || ChatText::startsWith(domain, "AppDomainPlugin-" + bundle + ".")
        || ChatText::startsWith(domain, "AppDomainGroup-group." + bundle + ".");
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
    // A database at a fixed path is found by its file ID, the manifest's key;
    // the pattern's look goes through every file of the domain, all the
    // media of a heavy user's chats.
    const std::string databasePath = app.databasePath;
    BackupEntry database;
    if (databasePath.find_first_of("*?[") == std::string::npos
        && session.findEntry(app.dataDomain, databasePath, database) && database.kind == BackupEntryKind::File)
        return true;
    std::string path;
    return session.findFile(app.dataDomain, databasePath, path);
}

} // namespace ravel
