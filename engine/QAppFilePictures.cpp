/*
 * Maps file extensions to icon files, and media kinds to default pictures, under the resource
 * folder. The extension table is built into a static hash on first use, and the resource path is
 * read on every call. The default picture paths are fixed the first time defaultPicture runs, so
 * they keep the resource path of that moment for the rest of the run.
 */
#include "QAppFilePictures.h"

#include "QTKProjectPath.h"

#include <QDebug>
#include <QHash>

namespace {

const char kIconFolder[] = "/image/icon/file/";
const char kUnknownIcon[] = "unkown.png";
const char kDefaultFolder[] = "/image/MainWgt/Recovery/";

QHash<QString, QString> makeIconTable()
{
    // Each icon is listed once with its extensions, and makeIconTable flattens the groups into
    // extension-to-icon entries. If an extension appeared twice, the later insert would replace
    // the earlier one.
    const struct
    {
        const char* icon;
        std::initializer_list<const char*> extensions;
    } groups[] = {
        {"doc.png", {"doc", "docx"}},
        {"xlsx.png", {"xls", "xlsx"}},
        {"pptx.png", {"ppt", "pptx"}},
        {"pdf.png", {"pdf"}},
        {"txt.png", {"txt"}},
        {"rar.png", {"zip", "rar"}},
        {"mp3.png", {"mp3", "wav", "flac", "aac", "m4a"}},
        {"photo.png", {"thumb", "jpg", "jpeg", "gif"}},
        {"png.png", {"png"}},
        {"dmg.png", {"dmg"}},
        {"epub.png", {"epub"}},
        {"keynote.png", {"keynote"}},
        {"number.png", {"numbers"}},
        {"pages.png", {"pages"}},
        {"video.png", {"mov", "mp4"}},
    };
    QHash<QString, QString> table;
    for (const auto& group : groups) {
        for (const char* extension : group.extensions)
            table.insert(QLatin1String(extension), QLatin1String(group.icon));
    }
    return table;
}

} // namespace

QString QAppFilePictures::getFileThumbnailPath(const QString& extension)
{
    // A function-local static is initialized once, and C++11 makes that initialization
    // thread-safe.
    static const QHash<QString, QString> table = makeIconTable();
    const QString resources = QTKProjectPath::getResourcePath();
    if (resources.isEmpty()) {
        qDebug() << "Resource path is empty!";
        return QString();
    }
    // Example: "DOCX" is lowercased to "docx", which maps to doc.png, giving resources +
    // "/image/icon/file/doc.png". "xyz" falls back to unkown.png.
    const QString icon = table.value(extension.toLower(), QLatin1String(kUnknownIcon));
    return resources + QLatin1String(kIconFolder) + icon;
}

std::string QAppFilePictures::defaultPicture(QAppFileNode::appFileType kind)
{
    // If the resource path is empty on the first call, folder becomes "/image/MainWgt/Recovery/"
    // and stays so.
    static const std::string folder = (QTKProjectPath::getResourcePath() + QLatin1String(kDefaultFolder)).toStdString();
    static const std::string image = folder + "def_image.png";
    static const std::string video = folder + "def_video.png";
    static const std::string audio = folder + "def_audio.png";
    switch (kind) {
    case QAppFileNode::AppFileImage:
    case QAppFileNode::AppFileSticker: return image;
    case QAppFileNode::AppFileVideo: return video;
    case QAppFileNode::AppFileAudio: return audio;
    default: return std::string();
    }
}
