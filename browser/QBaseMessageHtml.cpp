#include "QBaseMessageHtml.h"

#include "QAttachmentIcon.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QHtmlText.h"
#include "QMessageNode.h"
#include "QRecordText.h"
#include "QWhatsappMessageNode.h"
#include "MMLog.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString utf8(const std::string& text) { return QString::fromStdString(text); }

const char* iconFileName(int type)
{
    switch (type) {
    case TK_ENGINE::AttachmentVoiceMessage: return "def_voice_chat_icon.png";
    case TK_ENGINE::AttachmentVideoCall: return "def_video_chat_icon.png";
    case TK_ENGINE::AttachmentVoiceCall: return "def_voice_call_icon.png";
    case TK_ENGINE::AttachmentContactCard: return "def_business_card.png";
    case TK_ENGINE::AttachmentLocation: return "def_location_sharing.png";
    default: return nullptr;
    }
}

// The text beside a call, voice, card or location picture, as markup; a
// call's line in the language of the page.
QString iconText(const QMessageNode* message, int type)
{
    const QString content = QRecordText::shown(message->getAttachmentContent());
    if (type != TK_ENGINE::AttachmentContactCard)
        return QHtmlText::escaped(content);
    const QString name = QHtmlText::escaped(utf8(message->getAttachmentName()));
    return content.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, QHtmlText::addressMarkup(content));
}

// A link message: its address as a link when a browser may open it, after its
// title when it has one of its own.
QString linkText(const QMessageNode* message, const QString& title)
{
    const QString address = utf8(message->getMessage());
    const QString shown = QHtmlText::isSafeLink(address) ? QHtmlText::linkTo(address, QHtmlText::escaped(address), true)
                                                      : QHtmlText::escaped(address);
    if (title.isEmpty() || title == address || title == QFileUtil::formatFileName(address, QLatin1Char('_')))
        return shown;
    return QStringLiteral("%1<br>%2").arg(QHtmlText::escaped(title), shown);
}

bool isPicture(const QMessageNode* message)
{
    const unsigned long long type = message->getFileDataType();
    return type == DEVDATA_FILE_IMAGE || type == DEVDATA_FILE_STICKER;
}

} // namespace

QBaseMessageHtml::QBaseMessageHtml(Wat_Ui::typeClassify category, int count, QObject* parent)
    : QBaseHtmlRecovery(category, count, false, parent)
{
    InitHtml();
}

void QBaseMessageHtml::InitHtml()
{
    setPage({tr("Avatar"), tr("Name"), tr("Number"), tr("Date"), tr("Type"), tr("Content")});
}

bool QBaseMessageHtml::OpenRecovery(QString folder)
{
    {
        std::lock_guard<std::mutex> lock(m_iconLinks->mutex);
        m_iconLinks->links.clear();
    }
    return QBaseHtmlRecovery::OpenRecovery(folder);
}

void QBaseMessageHtml::sharePageFiles(QIBaseIOSRecovery& with)
{
    if (auto* messages = dynamic_cast<QBaseMessageHtml*>(&with))
        m_iconLinks = messages->m_iconLinks;
}

void QBaseMessageHtml::addRootNode(QBaseIOSFileNode* message, QBaseIOSFileNode* chat, int rowSpan, QString path)
{
    auto* chatNode = dynamic_cast<QMessageNode*>(chat);
    if (!chatNode)
        return;
    const auto* groupNode = dynamic_cast<const QWhatsappMessageNode*>(chatNode);
    m_inGroup = groupNode && groupNode->getIsBroadcast();
    m_inStarred = chatNode->getIsStarred();
    // Also the chat's first row on each further page it goes on to.
    const int span = beginGroupRow(chat, rowSpan);
    addItemBegin(chatNode->isDeleted());
    addRootFileIndex(span);
    addRootImageItem(QString(), utf8(chatNode->getHeadImageRecoveryPath()), span);
    addRooItem(QRecordText::shown(chatNode->getMessageName()), span);
    addRooItem(utf8(chatNode->getNumber()), span);
    addIOSNode(message, path);
    addItemEnd();
}

QString QBaseMessageHtml::groupsTitle() const { return tr("Chats"); }

void QBaseMessageHtml::addIOSNode(QBaseIOSFileNode* node, QString path)
{
    auto* message = dynamic_cast<QMessageNode*>(node);
    if (!message)
        return;
    // An undated message has no day and the time "Unknown", in the page's language.
    const QString day = utf8(message->getMSGDate());
    const QString time = QRecordText::shown(utf8(message->getMSGTime()));
    addItem(day.isEmpty() ? time : day + QLatin1Char(' ') + time);
    QString type = QHtmlText::escaped(typeText(message));
    if (message->getIsAbnormal() && !message->getIsStarred())
        type = QStringLiteral("<span style=\"color: red;\">%1</span>").arg(type);
    const QString sender = senderOf(message);
    if (!sender.isEmpty())
        type += QStringLiteral("<br>") + QHtmlText::escaped(sender);
    addMarkupItem(type);
    addContentCell(message, path);
}

QString QBaseMessageHtml::typeText(const QMessageNode* message)
{
    if (message->getIsStarred())
        return tr("Starred");
    return message->getIsSelfSeed() ? tr("Outgoing") : tr("Incoming");
}

// In a group a row of someone else's names who wrote it, as the app recorded
// them (their name, else their number); a one-to-one chat's name says it
// already. A row of the starred chat names who wrote to which chat, as the
// viewer does.
QString QBaseMessageHtml::senderOf(const QMessageNode* message) const
{
    if (!m_inStarred && (!m_inGroup || message->getIsSelfSeed() || message->getIsStarred()))
        return QString();
    const auto* written = dynamic_cast<const QWhatsappMessageNode*>(message);
    return written ? QRecordText::shown(written->getContactName()) : QString();
}

void QBaseMessageHtml::addContentCell(QBaseIOSFileNode* node, const QString& path)
{
    auto* message = static_cast<QMessageNode*>(node);
    const int type = static_cast<int>(message->getAttachmentType());
    // The written file; none when the backup does not hold it.
    const QString link = path.isEmpty() ? QString() : categoryLink(path);
    if (type == TK_ENGINE::AttachmentLink) {
        // Its text is the address; its file name the page's title.
        addMarkupItem(linkText(message, utf8(message->getFileName())));
    } else if (link.isEmpty() && message->getFileDataType() == DEVDATA_FILE_STICKER) {
        // An app that keeps its stickers outside the backup names them by number.
        addItem(tr("Sticker"));
    } else if (type >= TK_ENGINE::AttachmentVideo && type <= TK_ENGINE::AttachmentFile) {
        QString title = utf8(message->getItemName());
        if (title.isEmpty())
            title = utf8(message->getFileName());
        addAttachmentItem(title, link, isPicture(message));
    } else if (iconFileName(type)) {
        QString text = iconText(message, type);
        // A voice message opens its recording.
        if (type == TK_ENGINE::AttachmentVoiceMessage)
            text = link.isEmpty() ? missingText(text) : QHtmlText::linkTo(link, text, true);
        addIconItem(iconLink(type), text);
    } else {
        addItem(utf8(message->getMessage()));
    }
}

QString QBaseMessageHtml::iconLink(int type)
{
    // Written once for every run's pages: the first asker writes it, the others wait for its link.
    std::lock_guard<std::mutex> lock(m_iconLinks->mutex);
    const auto known = m_iconLinks->links.constFind(type);
    if (known != m_iconLinks->links.constEnd())
        return known.value();
    const QString folder = pageFolder();
    if (folder.isEmpty())
        return QString();
    const QString filesFolder = folder + categoryName();
    // No picture rather than one that does not load.
    QString link;
    QFile icon(getAttachmentIconPath(type, false));
    if (!icon.open(QIODevice::ReadOnly)) {
        MMLog("[UI] Cannot read the attachment picture %s", qUtf8Printable(icon.fileName()));
    } else if (ownFiles()) {
        // In the files folder the export holds open; a taken name gives the next free one.
        const QString written = writeOwnFile(QLatin1String(iconFileName(type)), icon.readAll());
        if (!written.isEmpty())
            link = QHtmlText::relativeLink(categoryName(), written);
    } else {
        QFileUtil::createDirectory(filesFolder);
        // An attachment of the same name keeps its file; the picture takes the next free name.
        const QString target =
            QFileUtil::validFileName(filesFolder + QLatin1Char('/') + QLatin1String(iconFileName(type)));
        if (!target.isEmpty() && writePrivateFile(target, icon.readAll()))
            link = QHtmlText::relativeLink(categoryName(), QFileInfo(target).fileName());
    }
    m_iconLinks->links.insert(type, link);
    return link;
}
