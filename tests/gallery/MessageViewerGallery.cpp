/*
 * Builds a message viewer page over a small backup in a temporary folder, then drives the viewer
 * into one state chosen by the page name. The constructor loads the club backup for
 * "viewer-filter" and the plain one otherwise. It feeds the chats to a display widget between the
 * scanning and scan-finished calls. It then selects a chat, picks a date range or types a search
 * through the same child widgets a user would reach.
 */
#include "MessageViewerGallery.h"

#include "ClubBackup.h"
#include "QBaseDisplayWgt.h"
#include "QCategoryToolWgt.h"
#include "QMessageToolWgt.h"
#include "QMsgTableView.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKLineEdit.h"
#include "QWhatsappMessageNode.h"
#include "ViewerBackup.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

namespace {

constexpr int kMessages = 1;

class MessageViewerPage : public QWidget
{
public:
    explicit MessageViewerPage(const QString& page)
    {
        resize(1000, 680);
        QString error;
        const bool club = page == QLatin1String("viewer-filter");
        // If the load fails, the error text is shown in a label and m_view stays null, so the
        // destructor deletes nothing.
        const bool loaded = club ? m_club.load(m_folder.filePath("club"), error)
                                 : m_backup.load(m_folder.filePath("backup"), error);
        if (!loaded) {
            auto* reason = new QLabel(error, this);
            reason->move(20, 20);
            return;
        }
        m_view = QBaseDisplayWgt::DisplayWgtFactory(kMessages, this);
        m_view->setGeometry(rect());
        m_view->showExportView(true);
        // The nodes are added between scanningSet and scanFinishedSet, the order a real scan
        // follows.
        m_view->scanningSet();
        for (QWhatsappMessageNode* chat : club ? m_club.chats() : m_backup.chats())
            m_view->addDataNode(chat);
        m_view->scanFinishedSet();
        if (club) {
            showChat(ClubBackup::kClub);
            chooseRange(QDate(2024, 1, 8), QDate(2024, 1, 27));
        } else if (page == QLatin1String("viewer"))
            showChat(ViewerBackup::kTrip);
        else if (page == QLatin1String("viewer-search"))
            search("beach");
        else if (page == QLatin1String("viewer-empty"))
            search("no chat holds these words");
    }

    ~MessageViewerPage() override { delete m_view; }

private:
    void showChat(const std::string& name)
    {
        auto* chats = m_view->findChild<QMsgTableView*>();
        // The loop does not stop at a match, so when several unstarred rows carry the name, the
        // last one ends up selected.
        for (int row = 0; row < chats->model()->rowCount(); ++row) {
            const QModelIndex index = chats->model()->index(row, 2);
            const auto* chat = static_cast<QWhatsappMessageNode*>(
                static_cast<IBaseChunk*>(index.data(Qt::UserRole + 3).value<void*>()));
            if (!chat->getIsStarred() && chat->getMessageName() == name)
                chats->setCurrentIndex(index);
        }
    }

    void chooseRange(const QDate& from, const QDate& to)
    {
        auto* dates = m_view->findChild<QMessageToolWgt*>();
        // Opens the range picker, clicks the start date and then the end date, and confirms, as a
        // user would.
        dates->onBtnRange();
        dates->calendar()->calendar()->onClickedDate(from);
        dates->calendar()->calendar()->onClickedDate(to);
        dates->calendar()->onBtnOk();
    }

    void search(const QString& text)
    {
        if (auto* bar = m_view->findChild<QCategoryToolWgt*>())
            bar->searchEdit()->setText(text);
    }

    // Declared first, so the folder exists before the backups load from it and is removed only
    // after they are destroyed.
    QTemporaryDir m_folder;
    ViewerBackup m_backup;
    ClubBackup m_club;
    QBaseDisplayWgt* m_view = nullptr;
};

} // namespace

QWidget* createMessageViewerPage(const QString& page) { return new MessageViewerPage(page); }
