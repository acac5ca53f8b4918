/*
 * Turns a chat-data library attachment into a message node. readShown reads the attachment's texts
 * through the library getters, then asks describe what kind and texts it shows. Only an attachment
 * that reads fully and has a kind goes on. createAttachmentMessageNode then picks a local path
 * through the path filter (the file, else its thumbnail), works out a file name and extension, and
 * copies date and sender fields from the owning message node. shows and localFile run the same
 * read without building a node, so their answers match what createAttachmentMessageNode would do.
 * Quick mode skips the picture lookup and gives 0 for every size.
 */
#include "QAttachmentNodeBuilder.h"

#include "QAnimatedPicture.h"
#include "QAppFilePictures.h"
#include "QAttachmentIcon.h"
#include "QAttachmentJsonReader.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QRecordText.h"
#include "QResultPathFilter.h"
#include "QWhatsappMessageNode.h"

#include <QFileInfo>

namespace {

// The texts of an attachment as the library hands them over; false when a read fails.
struct LibraryAttachment
{
    int type = 0;
    const char* fileName = nullptr;
    // Starts as "" and read puts "" back when the getter fails or yields null, so code that
    // dereferences relativePath never meets a null pointer.
    const char* relativePath = "";
    const char* localPath = nullptr;
    const char* thumbnailRelativePath = nullptr;
    const char* thumbnailLocalPath = nullptr;
    const char* content = nullptr;

    // Type and file name must come through, and the relative path may be missing. Every other
    // getter must succeed. The null checks run after all getters, so a null file name still fails
    // the read even though its getter succeeded.
    bool read(const ChatAttachment* attachment)
    {
        if (!devdata_attachment_get_file_type(attachment, &type)
            || !devdata_attachment_get_file_name(attachment, &fileName))
            return false;
        // A missing relative path is not a failure: the empty text gives an empty name and suffix
        // when createAttachmentMessageNode falls back to it.
        if (!devdata_attachment_get_file_relative_path(attachment, &relativePath) || !relativePath)
            relativePath = "";
        return devdata_attachment_get_file_local_path(attachment, &localPath)
            && devdata_attachment_get_thumbnail_relative_path(attachment, &thumbnailRelativePath)
            && devdata_attachment_get_thumbnail_local_path(attachment, &thumbnailLocalPath)
            && devdata_attachment_get_content(attachment, &content) && fileName && localPath
            && thumbnailRelativePath && thumbnailLocalPath && content;
    }
};

// Kinds whose node takes no message text from the library content; what they show is carried in
// the Description's text instead (a duration, a call text, a number or a location).
bool isShownWithoutText(int kind)
{
    return kind == TK_ENGINE::AttachmentVoiceMessage || kind == TK_ENGINE::AttachmentVideoCall
        || kind == TK_ENGINE::AttachmentVoiceCall || kind == TK_ENGINE::AttachmentContactCard
        || kind == TK_ENGINE::AttachmentLocation;
}

// What the player opens: sound, a voice note among it, and moving pictures,
// never a still picture. An animated sticker plays whether the app files it as
// a sticker or as a photo.
bool isPlayable(int kind, const std::string& path)
{
    return kind == TK_ENGINE::AttachmentVideo || kind == TK_ENGINE::AttachmentAudio
        || kind == TK_ENGINE::AttachmentVoiceMessage
        || (kind == TK_ENGINE::AttachmentImage && QAnimatedPicture::isAnimated(path));
}

// The attachment as the library hands it over, and what it shows; false when
// a read fails or it shows nothing.
bool readShown(const ChatAttachment* attachment, LibraryAttachment& in, QAttachmentNodeBuilder::Description& shown)
{
    // The short-circuit order matters: read fails whenever thumbnailRelativePath is null, so it is
    // dereferenced only after a successful read. Any non-empty thumbnail relative path counts as
    // having a thumbnail.
    return attachment && in.read(attachment)
        && QAttachmentNodeBuilder::describe(in.type, in.content, *in.thumbnailRelativePath != '\0', shown);
}

// Where the attachment's file is on this computer: the file, else its
// thumbnail (thumbnail then says so); empty for neither.
std::string localPathOf(QResultPathFilter& paths, const LibraryAttachment& in, bool* thumbnail = nullptr)
{
    // An empty filter result counts as absent. For example, a local path the filter drops and a
    // thumbnail path it keeps give the thumbnail path, with *thumbnail true. When both are dropped
    // the result is empty and *thumbnail is still true.
    std::string localPath = paths.filter(in.localPath);
    if (thumbnail)
        *thumbnail = localPath.empty();
    return localPath.empty() ? paths.filter(in.thumbnailLocalPath) : localPath;
}

} // namespace

QAttachmentNodeBuilder::QAttachmentNodeBuilder(QResultPathFilter& paths, bool quickMode)
    : m_paths(paths)
    , m_quickMode(quickMode)
{
}

// The content-based readings come first, each only for its library type, with non-empty content
// that the JSON reader accepts: a location, a contact card (number as text), or audio content read
// as a call, which becomes a voice message with its duration. When none applies, the library type
// alone picks the kind.
bool QAttachmentNodeBuilder::describe(int libraryType, const std::string& content, bool hasThumbnail,
                                      Description& out)
{
    out = Description();
    if (libraryType == DEVDATA_FILE_LOCATION && !content.empty()
        && QAttachmentJsonReader::readLocation(content, out.text)) {
        out.kind = TK_ENGINE::AttachmentLocation;
        return true;
    }
    std::string number;
    if (libraryType == DEVDATA_FILE_CONTACT && !content.empty()
        && QAttachmentJsonReader::readContact(content, out.contactName, number, out.icon)) {
        out.kind = TK_ENGINE::AttachmentContactCard;
        out.text = number;
        return true;
    }
    long long durationMs = 0;
    if (libraryType == DEVDATA_FILE_AUDIO && !content.empty() && QAttachmentJsonReader::readCall(content, durationMs)) {
        out.kind = TK_ENGINE::AttachmentVoiceMessage;
        // Whole seconds, truncated: 65400 ms gives 65 and the text "65''".
        out.text = QStringLiteral("%1''").arg(durationMs / 1000).toStdString();
        return true;
    }
    // Clears anything a failed reader above left in out, so the type mapping starts from empty
    // texts.
    out = Description();
    switch (libraryType) {
    case DEVDATA_FILE_AUDIO: out.kind = TK_ENGINE::AttachmentAudio; return true;
    case DEVDATA_FILE_VIDEO: out.kind = TK_ENGINE::AttachmentVideo; return true;
    case DEVDATA_FILE_IMAGE:
    case DEVDATA_FILE_STICKER: out.kind = TK_ENGINE::AttachmentImage; return true;
    case DEVDATA_FILE_LINK: out.kind = TK_ENGINE::AttachmentLink; return true;
    case DEVDATA_FILE_DOCUMENT: out.kind = TK_ENGINE::AttachmentFile; return true;
    case DEVDATA_FILE_VOICE_CALL:
        out.kind = TK_ENGINE::AttachmentVoiceCall;
        out.text = QRecordText::kVoiceCallStarts;
        return true;
    case DEVDATA_FILE_VIDEO_CALL:
        out.kind = TK_ENGINE::AttachmentVideoCall;
        out.text = QRecordText::kVideoCallStarts;
        return true;
    case DEVDATA_FILE_OTHER:
        // A thumbnail together with content makes a link. With no thumbnail, or with empty
        // content, it is a plain file.
        out.kind = hasThumbnail && !content.empty() ? TK_ENGINE::AttachmentLink : TK_ENGINE::AttachmentFile;
        return true;
    // Unknown library types show nothing: createAttachmentMessageNode returns null for them and
    // shows gives false.
    default: return false;
    }
}

bool QAttachmentNodeBuilder::shows(const ChatAttachment* attachment)
{
    LibraryAttachment in;
    Description shown;
    return readShown(attachment, in, shown);
}

QWhatsappMessageNode* QAttachmentNodeBuilder::createAttachmentMessageNode(const ChatAttachment* attachment,
                                                                          const QWhatsappMessageNode* message)
{
    LibraryAttachment in;
    Description shown;
    if (!readShown(attachment, in, shown))
        return nullptr;

    // Where the file is and what it is called: the file, else its thumbnail.
    bool fromThumbnail = false;
    // fromThumbnail is true whenever the filter dropped the file's own path, whether or not a
    // thumbnail path was found.
    const std::string localPath = localPathOf(m_paths, in, &fromThumbnail);
    QString fileName = QString::fromUtf8(in.fileName);
    QString extension;
    // Name fallbacks, in order: the library's file name, then the thumbnail's name when the path
    // came from the thumbnail, then the relative path's name. For example, an empty file name with
    // relative path "Media/a.jpg" gives "a.jpg" and extension "jpg".
    if (fromThumbnail && fileName.isEmpty()) {
        const QFileInfo thumbnail(QString::fromUtf8(in.thumbnailRelativePath));
        fileName = thumbnail.fileName();
        extension = thumbnail.suffix();
    }
    const QFileInfo relative(QString::fromUtf8(in.relativePath));
    if (fileName.isEmpty()) {
        fileName = relative.fileName();
        extension = relative.suffix();
    }
    // When the name has no suffix, the relative path may still supply one. For example, the name
    // "report" with relative path "x/y.pdf" gives extension "pdf".
    if (extension.isEmpty())
        extension = QFileInfo(fileName).suffix();
    if (extension.isEmpty() && *in.relativePath)
        extension = relative.suffix();
    // The extension is taken before the name is formatted, so formatting cannot change it.
    QFileUtil::formatFileName(fileName);

    // The node is allocated here and returned to the caller; this class keeps no pointer to it.
    auto* node = new QWhatsappMessageNode(std::string());
    node->setIsFile(true);
    node->setIsProtected(false);
    node->setSourceFilePath(localPath);
    node->setIsFileMsg(true);
    if (!isShownWithoutText(shown.kind))
        node->setMessage(in.content);
    node->setIsPlayFile(isPlayable(shown.kind, localPath));
    node->setFileDataType(static_cast<unsigned long long>(in.type));
    node->setFileName(fileName.toStdString());
    node->setAttachmentType(static_cast<unsigned long long>(shown.kind));
    node->setAttachmentName(shown.contactName);
    node->setAttachmentContent(shown.text);
    // Only a contact card's reading fills the icon; every other kind passes an empty text to the
    // filter.
    node->setAttachmentIcon(m_paths.filter(shown.icon.c_str()));

    // Without a message node, date, sender and self-seed keep the node's defaults. The self-seed
    // flag is copied before the picture below is chosen, because that choice reads it back.
    if (message) {
        node->setSortValue(message->getSortValue());
        node->setPushName(message->getPushName());
        node->setMsgDateValue(message->getMsgDateValue());
        node->setMSGDate(message->getMSGDate());
        node->setMSGTime(message->getMSGTime());
        node->setIsSelfSeed(message->getIsSelfSeed());
        node->setIsAbnormal(message->getIsAbnormal());
        // The sender, so that the viewer and the export can name who sent the file.
        node->setContactName(message->getContactName());
    }

    if (!m_quickMode) {
        // A file's picture follows its extension; other kinds take a picture by kind and by
        // whether the owner sent it.
        const QString picture = shown.kind == TK_ENGINE::AttachmentFile
            ? QAppFilePictures::getFileThumbnailPath(extension)
            : getAttachmentIconPath(shown.kind, node->getIsSelfSeed());
        node->setThumbnailImage(picture.toStdString());
        node->setFileSize(sizeAt(localPath));
    }
    return node;
}

// The path is the one the node would get as its source path. It may be empty, and the call still
// returns true.
bool QAttachmentNodeBuilder::localFile(const ChatAttachment* attachment, std::string& path, long long& size)
{
    LibraryAttachment in;
    Description shown;
    if (!readShown(attachment, in, shown))
        return false;
    path = localPathOf(m_paths, in);
    size = sizeAt(path);
    return true;
}

long long QAttachmentNodeBuilder::sizeAt(const std::string& localPath) const
{
    // 0 also covers an empty path and a path whose file no longer exists.
    if (m_quickMode || localPath.empty())
        return 0;
    const QFileInfo file(QString::fromStdString(localPath));
    return file.exists() ? file.size() : 0;
}
