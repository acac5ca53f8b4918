/*
 * Maps a set of chat-app flags to the chat-data library's category bits through a fixed table, and
 * returns the folder the library names for its copies as a QString.
 */
#include "QChatAppCategory.h"

#include "ravel_chat_data.h"

#include <QFile>

namespace {

struct AppCategory
{
    Wat_Ui::RecoveryAppType app;
    devdata_data_category_t category;
};

constexpr AppCategory kAppCategories[] = {
    {Wat_Ui::WhatsApp, DEVDATA_CATEGORY_WHATSAPP},
    {Wat_Ui::WhatsAppBusiness, DEVDATA_CATEGORY_WHATSAPP_BUSINESS},
    {Wat_Ui::Kik, DEVDATA_CATEGORY_KIK},
    {Wat_Ui::Line, DEVDATA_CATEGORY_LINE},
    {Wat_Ui::Viber, DEVDATA_CATEGORY_VIBER},
};

} // namespace

unsigned long long chatDataCategoryOf(Wat_Ui::RecoveryAppTypes apps)
{
    unsigned long long category = 0;
    // Each set flag ORs in its app's category, so WhatsApp with Kik gives
    // DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_KIK; flags outside the table add nothing.
    for (const AppCategory& entry : kAppCategories) {
        if (apps.testFlag(entry.app))
            category |= entry.category;
    }
    return category;
}

QString chatDataCopyFolder()
{
    // decodeName turns the library's path bytes into a QString by the local file-name encoding.
    return QFile::decodeName(devdata_get_temporary_folder());
}
