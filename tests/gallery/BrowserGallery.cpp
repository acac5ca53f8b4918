/*
 * Builds the gallery pages for the browser's tool bars, and createBrowserPage picks one by name.
 * Each page is a BarsPage that places its bars at fixed positions. Once the page is shown, it
 * opens one pop-up through the callback it was given, so the picture catches the calendar or a
 * media menu open. The message bar's calendar gets two date clicks and a range change before
 * anything is shown, so the bar already carries a chosen range. The chat node handed to the
 * message bar belongs to no widget and is deleted together with the page.
 */
#include "BrowserGallery.h"

#include "GalleryLook.h"
#include "QBaseSelectMenu.h"
#include "QCategoryToolWgt.h"
#include "QMediaToolWgt.h"
#include "QMessageToolWgt.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKLineEdit.h"
#include "QTKWidget.h"
#include "QWhatsappMessageNode.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using namespace GalleryLook;

// Converts a calendar day into milliseconds since the epoch at 9:30 local time, the qint64 form
// that setDateRange takes. The fixed hour puts both ends of a range at the same time of day.
qint64 msOf(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(9, 30)).toMSecsSinceEpoch(); }

// A white page whose pop-up opens once the page is on screen.
class BarsPage : public QTKWidget
{
public:
    BarsPage(QSize size, std::function<void()> openPopup)
        : m_openPopup(std::move(openPopup))
    {
        setBackgrounColor(Qt::white);
        resize(size);
    }

protected:
    // The pop-up is not opened inside showEvent but deferred by 50 ms, so it opens after the show
    // has been handled. Because the page is the timer's context, the call is dropped if the page
    // is destroyed first. An empty callback opens nothing.
    void showEvent(QShowEvent* event) override
    {
        QTKWidget::showEvent(event);
        if (m_openPopup)
            QTimer::singleShot(50, this, m_openPopup);
    }

private:
    std::function<void()> m_openPopup;
};

QWidget* toolBarsPage()
{
    auto* chat = new QWhatsappMessageNode("chat");
    chat->setMessageName("Ann Example <ann>");
    chat->setNumber("+49 170 1234567");
    chat->setHeadImageThumbnail(picture("/image/MainWgt/Recovery/head1.png").toStdString());

    auto* messages = new QMessageToolWgt;
    // The message bar is created without a parent because the lambda must capture it before the
    // page exists. It is parented right after, so the page owns it and deletes it.
    auto* page = new BarsPage(QSize(780, 440), [messages]() { messages->onBtnRange(); });
    messages->setParent(page);
    caption(page, QStringLiteral("Message bar: chat, range set, calendar open"), QPoint(20, 6));
    messages->setGeometry(20, 26, 700, 60);
    messages->showCheckBox(true);
    messages->setDateRange(msOf(2024, 3, 2), msOf(2024, 5, 28));
    messages->setSelectNode(chat);
    messages->setIsFilterByDate(false);
    // A range chosen earlier: the button shows it.
    messages->calendar()->calendar()->onClickedDate(QDate(2024, 4, 8));
    // Both clicked days, 8 and 19 April, fall inside the 2 March to 28 May limits set above.
    // onRangeChange then applies the clicked pair.
    messages->calendar()->calendar()->onClickedDate(QDate(2024, 4, 19));
    messages->onRangeChange();
    // No widget owns the chat node. Deleting it when the page is destroyed keeps it alive for as
    // long as the message bar that was given it.
    QObject::connect(page, &QObject::destroyed, [chat]() { delete chat; });

    caption(page, QStringLiteral("Chat list bar: three accounts"), QPoint(20, 106));
    auto* accounts = new QCategoryToolWgt(page);
    accounts->setGeometry(20, 126, 340, 110);
    accounts->showCheckBox(true);
    accounts->InitCatagoryCmb({0x8000, 0x10000, 0x20000});

    caption(page, QStringLiteral("Search bar"), QPoint(20, 256));
    auto* search = new QBasePreviewToolWgt(page);
    search->setGeometry(20, 276, 340, 60);
    search->showCheckBox(true);
    // PartiallyChecked shows the check box's third state, which the other two bars, checked
    // through showCheckBox alone, do not show.
    search->setSearchCheckState(Qt::PartiallyChecked);
    search->searchEdit()->setText(QStringLiteral("invoice"));
    return page;
}

QWidget* mediaBarPage(bool sortMenu)
{
    auto* media = new QMediaToolWgt;
    // The lambda captures sortMenu by value, so a single page type can open either menu, chosen
    // when the page is built.
    auto* page = new BarsPage(QSize(780, 220), [media, sortMenu]() {
        if (sortMenu)
            media->popSortMenu();
        else
            media->popSizeMenu();
    });
    media->setParent(page);
    caption(page, sortMenu ? QStringLiteral("Media bar: sort menu, by name, descending")
                           : QStringLiteral("Media bar: display menu"),
            QPoint(20, 6));
    // Narrower than the page, so that the menus dropping from its right end show whole.
    media->setGeometry(20, 26, 560, 60);
    media->showCheckBox(true);
    media->setSelectSortMenu(Wat_Browser::SortByName, false);
    media->setSelectSizeMenu(Wat_Browser::SizeMedium);
    return page;
}

} // namespace

// Names are matched exactly. Any other name returns null and creates nothing.
QWidget* createBrowserPage(const QString& name)
{
    if (name == QLatin1String("toolbars"))
        return toolBarsPage();
    if (name == QLatin1String("mediabar-sort"))
        return mediaBarPage(true);
    if (name == QLatin1String("mediabar-size"))
        return mediaBarPage(false);
    return nullptr;
}
