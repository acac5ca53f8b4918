#pragma once

#include "QBaseHtmlRecovery.h"

#include <QHash>

#include <memory>
#include <mutex>

class QMessageNode;

// The Messages page: every exported chat as one block of rows, the chat's avatar,
// name and number spanning the block, then date, type and content per message;
// in a group the type also names who wrote a message the owner did not, and in
// the starred chat who wrote to which chat. Texts the parser stored in English
// are written in the language of the moment.
// A block that goes on to the next page starts there with the chat's cells again.
// The call, voice, card and location pictures are copied into the page's file
// folder once per page and linked there.
class QBaseMessageHtml : public QBaseHtmlRecovery
{
    Q_OBJECT
public:
    QBaseMessageHtml(Wat_Ui::typeClassify category, int count, QObject* parent = nullptr);

    bool OpenRecovery(QString folder) override;
    void sharePageFiles(QIBaseIOSRecovery& with) override;
    // The chat's first row; nothing when chat is null.
    void addRootNode(QBaseIOSFileNode* message, QBaseIOSFileNode* chat, int rowSpan, QString path) override;

protected:
    void InitHtml() override;
    QString groupsTitle() const override;
    void addIOSNode(QBaseIOSFileNode* message, QString path) override;

private:
    static QString typeText(const QMessageNode* message);
    QString senderOf(const QMessageNode* message) const;
    void addContentCell(QBaseIOSFileNode* message, const QString& path);
    // The picture's link in the page's file folder, copied there at first use.
    QString iconLink(int type);

    // The pictures' links by type, shared by the writers of one export's runs.
    struct IconLinks
    {
        std::mutex mutex;
        QHash<int, QString> links;
    };
    std::shared_ptr<IconLinks> m_iconLinks = std::make_shared<IconLinks>();
    // The chat of the rows being written is a group, or the starred chat.
    bool m_inGroup = false;
    bool m_inStarred = false;
};
