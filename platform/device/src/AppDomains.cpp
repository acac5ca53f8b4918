/*
 * Keeps one fixed table of the five chat apps and answers lookups over it by bit, by mask and by
 * backup domain. Each lookup walks the table in its listed order, so results come in ascending bit
 * order. Returned pointers point into a function-local static, so they stay valid for the life of
 * the process.
 */
#include "AppDomains.h"

#include "ravel_device.h"

namespace ravel {

const std::vector<ChatApp>& AppDomains::all()
{
    static const std::vector<ChatApp> apps = {
        {DEVT_APP_WHATSAPP, "WhatsApp", "net.whatsapp.WhatsApp",
         "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "AppDomain-net.whatsapp.WhatsApp"},
        {DEVT_APP_WHATSAPP_BUSINESS, "WhatsApp Business", "net.whatsapp.WhatsAppSMB",
         "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared", "AppDomain-net.whatsapp.WhatsAppSMB"},
        {DEVT_APP_KIK, "Kik", "com.kik.chat", "AppDomainGroup-group.com.kik.chat", "AppDomain-com.kik.chat"},
        {DEVT_APP_LINE, "LINE", "jp.naver.line", "AppDomainGroup-group.com.linecorp.line",
         "AppDomain-jp.naver.line"},
        {DEVT_APP_VIBER, "Viber", "com.viber", "AppDomainGroup-group.viber.share.container",
         "AppDomain-com.viber"},
    };
    return apps;
}

const ChatApp* AppDomains::byBit(int bit)
{
    for (const ChatApp& app : all()) {
        if (app.bit == bit)
            return &app;
    }
    return nullptr;
}

std::vector<const ChatApp*> AppDomains::ofMask(int mask)
{
    std::vector<const ChatApp*> apps;
    for (const ChatApp& app : all()) {
        // A mask of 0 selects every app. Otherwise only the set bits match; for example, mask 5
        // gives WhatsApp and Kik.
        if (mask == 0 || (mask & app.bit))
            apps.push_back(&app);
    }
    return apps;
}

const ChatApp* AppDomains::ownerOfDomain(const std::string& domain)
{
    for (const ChatApp& app : all()) {
        // Either container maps to the same app, and a domain of no listed app gives null.
        if (domain == app.groupDomain || domain == app.appDomain)
            return &app;
    }
    return nullptr;
}

std::vector<std::string> AppDomains::domainsOf(const ChatApp& app)
{
    return {app.groupDomain, app.appDomain};
}

} // namespace ravel
