/*
 * Maps category and app bits to translated titles and to icon paths under the resource icon
 * folder. Two fixed tables pair a bit with a file name. iconPath scans one of them and returns the
 * folder alone when no entry matches, so an unknown bit yields a directory path rather than an
 * empty string.
 */
#include "QRecoveryCategory.h"

#include "QAppNaming.h"
#include "QTKProjectPath.h"

namespace {

const char kIconFolder[] = "/image/icon/";

struct Picture
{
    int bit;
    const char* file;
};

// The file names are those the resource folder has always shipped.
const Picture kCategoryPictures[] = {
    { Wat_Ui::Classify_Messages, "icon_messages.png" },
    { Wat_Ui::Classify_Contacts, "icon_contacts.png" },
    { Wat_Ui::Classify_Photos, "icon_photos.png" },
    { Wat_Ui::Classify_Videos, "icon_videos.png" },
    { Wat_Ui::Classify_Audios, "icon_audios.png" },
    { Wat_Ui::Classify_Documents, "icon_docments.png" },
    { Wat_Ui::Classify_Stickers, "icon_stickers.png" },
    { Wat_Ui::Classify_Links, "icon_linkes.png" },
    { Wat_Ui::Classify_Others, "icon_others.png" },
};

const Picture kAppPictures[] = {
    { Wat_Ui::WhatsApp, "WhatsApp.png" },
    { Wat_Ui::WhatsAppBusiness, "WhatsApp Bussniss.png" },
    { Wat_Ui::Kik, "Kik.png" },
    { Wat_Ui::Line, "Line.png" },
    { Wat_Ui::Viber, "Viber.png" },
};

// The scan returns the first entry with the bit, so with duplicate bits the earlier entry wins.
template <size_t N>
QString iconPath(const Picture (&pictures)[N], int bit)
{
    QString path = QTKProjectPath::getResourcePath() + QLatin1String(kIconFolder);
    for (const Picture& picture : pictures) {
        if (picture.bit == bit)
            return path + QLatin1String(picture.file);
    }
    return path;
}

} // namespace

QString categoryTitle(Wat_Ui::typeClassify category)
{
    // The message attachments have a name but no row of their own.
    if (category == Wat_Ui::Classify_MessageAttachments)
        return QString();
    return categoryName(category, false);
}

QString categoryIconPath(Wat_Ui::typeClassify category) { return iconPath(kCategoryPictures, category); }

// App bits and category bits search separate tables, so the same number picks a different picture
// in each.
QString appIconPath(Wat_Ui::RecoveryAppType app) { return iconPath(kAppPictures, app); }
