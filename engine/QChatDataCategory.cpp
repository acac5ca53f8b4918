/*
 * Folds a set of chat-app flags into the chat-data library's category mask, using a table of five
 * apps built once on first call.
 */
#include "QChatDataCategory.h"

devdata_data_category_t chatDataCategoryOf(Wat_Ui::RecoveryAppTypes apps)
{
    static const struct
    {
        Wat_Ui::RecoveryAppType app;
        devdata_data_category_t category;
    } kCategories[] = {
        {Wat_Ui::WhatsApp, DEVDATA_CATEGORY_WHATSAPP},
        {Wat_Ui::WhatsAppBusiness, DEVDATA_CATEGORY_WHATSAPP_BUSINESS},
        {Wat_Ui::Kik, DEVDATA_CATEGORY_KIK},
        {Wat_Ui::Line, DEVDATA_CATEGORY_LINE},
        {Wat_Ui::Viber, DEVDATA_CATEGORY_VIBER},
    };
    // Starting from DEVDATA_CATEGORY_NONE, flags with no table entry leave it unchanged; Line with
    // Viber gives both their bits.
    devdata_data_category_t mask = DEVDATA_CATEGORY_NONE;
    for (const auto& entry : kCategories) {
        if (apps.testFlag(entry.app))
            mask |= entry.category;
    }
    return mask;
}
