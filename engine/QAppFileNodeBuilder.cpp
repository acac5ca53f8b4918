/*
 * Turns one ChatFile of the chat-data library into a node. readFile reads its type and texts, and
 * the type selects a Dispatch entry. That entry gives the category bit and picks which of three
 * factory methods runs. createNode then stamps the builder's category and filter bits on the
 * result. The record path splits this into two steps: parserSessionFileRecord serializes the
 * builder's settings and the file's data, and nodeOfRecord reads them back in the same order and
 * builds through a temporary builder. Both field orders must therefore change together.
 */
#include "QAppFileNodeBuilder.h"

#include "QAnimatedPicture.h"
#include "QAppFileNode.h"
#include "QAppFilePictures.h"
#include "QResultPathFilter.h"
#include "QScanContentNode.h"

#include <QDataStream>
#include <QFileInfo>

#include <sys/stat.h>

struct QAppFileNodeBuilder::Dispatch
{
    int libraryType;
    Wat_Ui::typeClassify category;
    // Selects the factory method. The kind is passed only to the Media and Document factories.
    enum { Media, Content, Document } node;
    QAppFileNode::appFileType kind;
};

namespace {

using Dispatch = QAppFileNodeBuilder::Dispatch;

// Each library type appears once. Its category value doubles as the RecoveryType flag that
// readFile tests against the requested set.
const Dispatch kDispatch[] = {
    {DEVDATA_FILE_AUDIO, Wat_Ui::Classify_Audios, Dispatch::Media, QAppFileNode::AppFileAudio},
    {DEVDATA_FILE_VIDEO, Wat_Ui::Classify_Videos, Dispatch::Media, QAppFileNode::AppFileVideo},
    {DEVDATA_FILE_IMAGE, Wat_Ui::Classify_Photos, Dispatch::Media, QAppFileNode::AppFileImage},
    {DEVDATA_FILE_CONTACT, Wat_Ui::Classify_Contacts, Dispatch::Content, QAppFileNode::AppFileOther},
    {DEVDATA_FILE_LINK, Wat_Ui::Classify_Links, Dispatch::Content, QAppFileNode::AppFileOther},
    {DEVDATA_FILE_STICKER, Wat_Ui::Classify_Stickers, Dispatch::Media, QAppFileNode::AppFileSticker},
    {DEVDATA_FILE_DOCUMENT, Wat_Ui::Classify_Documents, Dispatch::Document, QAppFileNode::AppFileDocument},
    {DEVDATA_FILE_OTHER, Wat_Ui::Classify_Others, Dispatch::Document, QAppFileNode::AppFileOther},
};

// One status call; QFileInfo makes two, one for the file's being there and
// one for its size, for each of a backup's thousands of documents.
long long sizeOf(const std::string& path)
{
    struct stat status {};
    // An empty path or a failed stat gives a size of 0, not an error.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : 0;
}

const Dispatch* dispatchOf(int libraryType)
{
    const Dispatch* dispatch = nullptr;
    // The last match is kept, which is the only one while types are unique. A type missing from
    // the table gives null, and the file makes no node.
    for (const Dispatch& entry : kDispatch) {
        if (entry.libraryType == libraryType)
            dispatch = &entry;
    }
    return dispatch;
}

} // namespace

struct QAppFileNodeBuilder::FileInfo
{
    int type = 0;
    std::string name;
    QString relativePath;
    std::string localPath;
    std::string content;
};

QAppFileNodeBuilder::QAppFileNodeBuilder(QResultPathFilter& paths, bool quickMode, unsigned long long category,
                                         unsigned long long filterBit)
    : m_paths(paths)
    , m_quickMode(quickMode)
    , m_category(category)
    , m_filterBit(filterBit)
{
}

bool QAppFileNodeBuilder::readFile(const ChatFile* file, Wat_Ui::RecoveryTypes requested, FileInfo& info,
                                   const Dispatch*& dispatch)
{
    int type = 0;
    if (!file || !devdata_chat_file_get_file_type(file, &type))
        return false;
    dispatch = dispatchOf(type);
    if (!dispatch || !requested.testFlag(static_cast<Wat_Ui::RecoveryType>(dispatch->category)))
        return false;

    const char* name = nullptr;
    const char* relativePath = nullptr;
    const char* localPath = nullptr;
    const char* content = nullptr;
    // Name, relative path and content must come back non-null. The local path is passed to
    // m_paths.filter exactly as the library returned it.
    if (!devdata_chat_file_get_file_name(file, &name) || !devdata_chat_file_get_file_relative_path(file, &relativePath)
        || !devdata_chat_file_get_file_local_path(file, &localPath) || !devdata_chat_file_get_content(file, &content)
        || !name || !relativePath || !content)
        return false;
    // Only the local path passes through the builder's path filter. The relative path is decoded
    // from UTF-8, and the other texts stay as raw bytes.
    info = FileInfo{type, name, QString::fromUtf8(relativePath), m_paths.filter(localPath), content};
    return true;
}

QBaseIOSFileNode* QAppFileNodeBuilder::parserSessionFile(const ChatFile* file, Wat_Ui::RecoveryTypes requested,
                                                         Wat_Ui::typeClassify& classify)
{
    FileInfo info;
    const Dispatch* dispatch = nullptr;
    if (!readFile(file, requested, info, dispatch))
        return nullptr;
    // classify is written only on success, so on failure the caller's value is unchanged.
    classify = dispatch->category;
    return createNode(info, *dispatch);
}

QByteArray QAppFileNodeBuilder::parserSessionFileRecord(const ChatFile* file, Wat_Ui::RecoveryTypes requested,
                                                        Wat_Ui::typeClassify& classify)
{
    FileInfo info;
    const Dispatch* dispatch = nullptr;
    if (!readFile(file, requested, info, dispatch))
        return QByteArray();
    classify = dispatch->category;
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    // Field order: quickMode, category, filterBit, type, name, relativePath, localPath, content.
    // nodeOfRecord reads in exactly this order. Byte texts travel as QByteArray, so they come back
    // unchanged.
    out << m_quickMode << quint64(m_category) << quint64(m_filterBit) << qint32(info.type)
        << QByteArray::fromStdString(info.name) << info.relativePath << QByteArray::fromStdString(info.localPath)
        << QByteArray::fromStdString(info.content);
    return record;
}

QBaseIOSFileNode* QAppFileNodeBuilder::nodeOfRecord(const QByteArray& record)
{
    QDataStream in(record);
    bool quickMode = false;
    quint64 category = 0;
    quint64 filterBit = 0;
    qint32 type = 0;
    QByteArray name;
    QString relativePath;
    QByteArray localPath;
    QByteArray content;
    in >> quickMode >> category >> filterBit >> type >> name >> relativePath >> localPath >> content;
    const Dispatch* dispatch = dispatchOf(type);
    // Rejects a record that was cut short (status not Ok), one with trailing bytes, or one whose
    // type has no table entry.
    if (in.status() != QDataStream::Ok || !in.atEnd() || !dispatch)
        return nullptr;
    // The path was kept as the scan's folders let it through.
    QResultPathFilter paths;
    // m_paths is read only by readFile, which this path never calls, so a default filter is enough
    // here.
    const QAppFileNodeBuilder builder(paths, quickMode, category, filterBit);
    return builder.createNode(
        FileInfo{type, name.toStdString(), relativePath, localPath.toStdString(), content.toStdString()}, *dispatch);
}

QBaseIOSFileNode* QAppFileNodeBuilder::createNode(const FileInfo& file, const Dispatch& dispatch) const
{
    QBaseIOSFileNode* node = nullptr;
    switch (dispatch.node) {
    case Dispatch::Media: node = createMediaFileNode(file, dispatch.kind); break;
    case Dispatch::Content: node = createContentNode(file); break;
    case Dispatch::Document: node = createDoucmentFileNode(file, dispatch.kind); break;
    }
    // Each table entry names one of the three cases, and each case returns a new node, so node is
    // set at this point.
    node->setDataCategory(m_category);
    node->setFilterCategory(m_filterBit);
    return node;
}

QBaseIOSFileNode* QAppFileNodeBuilder::createContentNode(const FileInfo& file) const
{
    // Contacts and links: the title is the file name, the content text goes into the account
    // field, and the local path serves as the thumbnail.
    auto* node = new QScanContentNode(file.name, 1);
    node->SetTitle(file.name);
    node->setAccount(file.content);
    node->setIsFile(true);
    node->setIsPlayFile(false);
    node->setIsProtected(false);
    node->setFileDataType(static_cast<unsigned long long>(file.type));
    node->setThumbnailImage(file.localPath);
    return node;
}

QBaseIOSFileNode* QAppFileNodeBuilder::createMediaFileNode(const FileInfo& file, int kind) const
{
    const auto fileKind = static_cast<QAppFileNode::appFileType>(kind);
    // The node's name is the last part of the relative path; for example, "Media/ab/photo.jpg"
    // gives "photo.jpg".
    auto* node = new QAppFileNode(fileKind, QFileInfo(file.relativePath).fileName().toStdString());
    node->setFilePath(file.localPath);
    node->setSourceFilePath(file.localPath);
    // A still photo or sticker is a picture: the player has nothing to play in it. An
    // animated one plays on either page (Kik files its stickers under the photos).
    const bool picture = fileKind == QAppFileNode::AppFileImage || fileKind == QAppFileNode::AppFileSticker;
    node->setIsPlayFile(fileKind == QAppFileNode::AppFileVideo || fileKind == QAppFileNode::AppFileAudio
                        || (picture && QAnimatedPicture::isAnimated(file.localPath)));
    node->setIsFile(true);
    node->setIsProtected(false);
    node->setFileDataType(static_cast<unsigned long long>(file.type));
    // In quick mode a media node gets neither its size nor a default picture.
    if (!m_quickMode) {
        node->setFileSize(sizeOf(file.localPath));
        node->setThumbnailImage(QAppFilePictures::defaultPicture(fileKind));
    }
    return node;
}

QBaseIOSFileNode* QAppFileNodeBuilder::createDoucmentFileNode(const FileInfo& file, int kind) const
{
    const QFileInfo relative(file.relativePath);
    auto* node = new QAppFileNode(static_cast<QAppFileNode::appFileType>(kind), relative.fileName().toStdString());
    node->setFilePath(file.localPath);
    node->setSourceFilePath(file.localPath);
    // Unlike media, documents get their size in quick mode too.
    node->setFileSize(sizeOf(file.localPath));
    node->setIsPlayFile(false);
    node->setIsFile(true);
    node->setIsProtected(false);
    node->setFileDataType(static_cast<unsigned long long>(file.type));
    if (!m_quickMode) {
        // The suffix is kept as written. For example, "report.PDF" stores "PDF", while the icon
        // lookup lowercases it and finds pdf.png.
        node->setFileType(relative.suffix().toStdString());
        node->setThumbnailImage(QAppFilePictures::getFileThumbnailPath(relative.suffix()).toStdString());
    }
    return node;
}
