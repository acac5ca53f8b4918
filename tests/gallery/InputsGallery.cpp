/*
 * Builds the inputs page: one fixed-draw widget whose constructor calls a build step per section
 * at absolute points, with no layout manager. The menu and the date-range popup are real widgets
 * made on the stack, grabbed into pixmaps and shown as picture labels, so they appear without
 * popping up. The video sample paints an RGB frame, converts it to three YUV 4:2:0 planes and
 * hands them to the view from a short-lived thread. Small helpers give fields, list entries and
 * menus the product look.
 */
#include "InputsGallery.h"

#include "GalleryLook.h"
#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKBaseProgress.h"
#include "QTKBaseSlider.h"
#include "QTKLineEdit.h"
#include "QTKMenu.h"
#include "QTKScrollAreaWgt.h"
#include "QTKScrollBar.h"
#include "QTKVideoShowWidget.h"
#include "QTKWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QThread>

#include <vector>

namespace {

using namespace GalleryLook;

const QColor kLine(220, 220, 220);
const QColor kWarning(229, 83, 75);

// The text field as the pages use it: the product's field look.
QTKLineEdit* field(QWidget* parent, QRect geometry)
{
    auto* edit = new QTKLineEdit(parent);
    QInitCtrlStyle::InitLineEdit(edit);
    edit->setGeometry(geometry);
    return edit;
}

// Applied to both the menu and its Sort by submenu, so both share row heights and check images.
void productMenuLook(QTKMenu& menu)
{
    QInitCtrlStyle::InitTkMenu(&menu);
    menu.setItemHeight(30);
    menu.setSeparatorItemHeight(9);
    menu.setCheckStateImage(picture("/image/common/btn_check.png"), picture("/image/common/btn_uncheck.png"));
}

// A picture of the menu as it pops up, with one row under the mouse.
QPixmap menuPicture()
{
    // Lives only inside this function; grab() paints it into a pixmap without the menu being
    // shown.
    QTKMenu menu;
    productMenuLook(menu);
    menu.addAction(QStringLiteral("Open backup"));
    QAction* exportAction = menu.addAction(QStringLiteral("Export as HTML\tCtrl+E"));
    menu.addAction(QStringLiteral("Copy messages\tCtrl+C"));
    menu.addSeparator();
    QAction* deleted = menu.addAction(QStringLiteral("Show deleted messages"));
    deleted->setCheckable(true);
    deleted->setChecked(true);
    QTKMenu* sort = menu.addMenu(QStringLiteral("Sort by"));
    productMenuLook(*sort);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete backup"))->setEnabled(false);
    // The size hint is taken after polishing, so the grab has the styled size. Making Export the
    // active action draws its row with the hover look, without a mouse.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    menu.setActiveAction(exportAction);
    return menu.grab();
}

// A picture of the range popup with five days chosen.
QPixmap calendarPicture()
{
    // Unlike the menu, the popup is shown before resetControlLocation and the grab, then hidden
    // again.
    QRangeCalendarDlg popup;
    popup.setRangeDate(QDate(2024, 1, 1), QDate(2024, 12, 31));
    popup.calendar()->setCurrentPage(2024, 3);
    // Two clicks pick 11 and 15 March, which inside the 2024 limits and on the March 2024 page
    // select five days, counting both ends.
    popup.calendar()->onClickedDate(QDate(2024, 3, 11));
    popup.calendar()->onClickedDate(QDate(2024, 3, 15));
    popup.show();
    popup.resetControlLocation();
    QPixmap shot = popup.grab();
    popup.hide();
    return shot;
}

QLabel* pictureLabel(QWidget* parent, const QPixmap& pixmap, QPoint at)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->adjustSize();
    label->move(at);
    return label;
}

// A still frame for the video view: a soft gradient with a play mark, handed
// over as YUV 4:2:0 from a thread of its own, as the decoder does.
void showSampleFrame(QTKVideoShowWidget* view)
{
    const int width = 320;
    const int height = 180;
    QImage frame(width, height, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0.0, QColor(58, 123, 213));
    sky.setColorAt(1.0, QColor(0, 210, 255));
    painter.fillRect(frame.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), 34, 34);
    painter.setBrush(Qt::white);
    // The triangle spans x 148 to 176 and y 74 to 106, centred on y 90 inside the 34-pixel circle
    // at (160, 90).
    painter.drawPolygon(QPolygonF({QPointF(148, 74), QPointF(148, 106), QPointF(176, 90)}));
    painter.end();

    // The luma plane is 320 x 180 = 57600 bytes. Each chroma plane is a quarter of that, 14400,
    // because 4:2:0 keeps one sample per 2 x 2 block.
    auto luma = std::make_shared<std::vector<unsigned char>>(size_t(width * height));
    auto cb = std::make_shared<std::vector<unsigned char>>(size_t(width * height / 4));
    auto cr = std::make_shared<std::vector<unsigned char>>(size_t(width * height / 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Luma uses the studio range: white gives 16 + 65.481 + 128.553 + 24.966 = 235, black
            // gives 16. For white, Cb is 128 + (-37.797 - 74.203 + 112) = 128.
            const QColor c = frame.pixelColor(x, y);
            (*luma)[size_t(y * width + x)] =
                uchar(16 + (65.481 * c.redF() + 128.553 * c.greenF() + 24.966 * c.blueF()));
            // Only even x and even y write chroma, so each sample takes the top-left pixel of its
            // block. For x 4 and y 2, at = 1 * 160 + 2 = 162.
            if (x % 2 == 0 && y % 2 == 0) {
                const size_t at = size_t((y / 2) * (width / 2) + x / 2);
                (*cb)[at] = uchar(128 + (-37.797 * c.redF() - 74.203 * c.greenF() + 112.0 * c.blueF()));
                (*cr)[at] = uchar(128 + (112.0 * c.redF() - 93.786 * c.greenF() - 18.214 * c.blueF()));
            }
        }
    // The lambda holds the shared_ptrs, so the buffers outlive this function until the thread's
    // work ends; planes point into them.
    QThread* decoder = QThread::create([view, luma, cb, cr, width, height] {
        unsigned char* planes[3] = {luma->data(), cb->data(), cr->data()};
        // Bytes per row: 320 for luma and 160 for each chroma plane.
        int lineSizes[3] = {width, width / 2, width / 2};
        view->showYUVImage(planes, width, height, lineSizes);
    });
    // The thread deletes itself once finished. start() returns at once, so the frame reaches the
    // view later.
    QObject::connect(decoder, &QThread::finished, decoder, &QObject::deleteLater);
    decoder->start();
}

// Made without a parent for the list to place. Its fixed size keeps the list layout from
// stretching it, and auto-fill paints the light Window colour set below.
QLabel* listEntry(const QString& text, QSize size, Qt::Alignment alignment)
{
    auto* entry = new QLabel(text);
    entry->setFixedSize(size);
    entry->setAlignment(alignment);
    QInitCtrlStyle::InitFont(entry, 13, false);
    QInitCtrlStyle::InitPalette(entry, kText, QPalette::WindowText);
    entry->setAutoFillBackground(true);
    QInitCtrlStyle::InitPalette(entry, QColor(245, 247, 250), QPalette::Window);
    return entry;
}

class InputsPage : public QTKWidget
{
public:
    // The left column sits at x 32 with sections at y 24, 186, 356 and 436. The middle column
    // starts at x 420 and the right column at x 720.
    InputsPage()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe inputs"));
        setBackgrounColor(kPage);
        resize(1080, 640);
        buildFields(QPoint(32, 24));
        buildProgress(QPoint(32, 186));
        buildSliders(QPoint(32, 356));
        buildVideo(QPoint(32, 436));
        buildMenuAndList(QPoint(420, 24));
        buildCalendar(QPoint(720, 24));
        buildHorizontalList(QPoint(720, 436));
    }

private:
    void section(const QString& title, QPoint at) { caption(this, title, 13, kCaption, at); }

    void buildFields(QPoint at)
    {
        section(QStringLiteral("Text fields"), at);
        const int x = at.x();
        const int y = at.y() + 26;
        // The four fields form a 2 x 2 grid: columns at x and x + 186 (170 wide plus a 16 gap),
        // rows at y and y + 48.
        QTKLineEdit* search = field(this, QRect(x, y, 170, 32));
        search->setPlaceholderText(QStringLiteral("Search chats"));
        search->setPlaceholderTextColor(kCaption, true);
        QTKLineEdit* focused = field(this, QRect(x + 186, y, 170, 32));
        focused->setText(QStringLiteral("WhatsApp backup"));
        focused->setCheckState(true);
        QTKLineEdit* number = field(this, QRect(x, y + 48, 170, 32));
        number->onlyInputNumber();
        number->setText(QStringLiteral("25"));
        // "12a" with the error state pairs with the red caption under this column.
        QTKLineEdit* wrong = field(this, QRect(x + 186, y + 48, 170, 32));
        wrong->setText(QStringLiteral("12a"));
        wrong->setErrorState(true);
        caption(this, QStringLiteral("Numbers only"), 12, kCaption, QPoint(x + 2, y + 86));
        caption(this, QStringLiteral("Enter a number above 0"), 12, kWarning, QPoint(x + 188, y + 86));
    }

    void buildProgress(QPoint at)
    {
        section(QStringLiteral("Progress"), at);
        const int x = at.x();
        const int y = at.y() + 26;
        caption(this, QStringLiteral("Exporting WhatsApp chats"), 13, kText, QPoint(x, y));
        auto* bar = new QTKBaseProgress(this);
        bar->setGeometry(x, y + 26, 236, 8);
        bar->setBottomImage(picture("/image/common/progress_bg.png"));
        bar->setTopImage(picture("/image/common/progress_fill.png"));
        // Called after both images are set and before the value.
        bar->resetFormat();
        bar->setValue(64.0);
        // The bar ends at x + 236, so the label sits 10 pixels past it, and 6 pixels above the
        // bar's y + 26.
        caption(this, QStringLiteral("64.0%"), 13, kAccent, QPoint(x + 246, y + 20));

        auto* gauge = new QTKBaseProgress(this);
        gauge->setGeometry(x + 310, y - 6, 58, 58);
        gauge->setProgressPolicy(QTKBaseProgress::CircularGauge);
        gauge->setBarStyle(QTKBaseProgress::Donut);
        QPalette colours = gauge->palette();
        colours.setColor(QPalette::Base, QColor(233, 238, 245));
        colours.setColor(QPalette::Shadow, QColor(233, 238, 245));
        colours.setColor(QPalette::Highlight, kAccent);
        colours.setColor(QPalette::AlternateBase, kPage);
        colours.setColor(QPalette::WindowText, kText);
        gauge->setPalette(colours);
        // No decimals, so the value 72.0 shows as a whole number.
        gauge->setDecimals(0);
        QInitCtrlStyle::InitFont(gauge, 12, false);
        gauge->setValue(72.0);

        const int busyY = y + 58;
        auto* arc = new QProgressIndicator(this);
        // The arc keeps the size InitTKIndicator gives it and is only moved. The spokes and dots
        // get an explicit 28 x 28 box, 6 pixels lower.
        QInitCtrlStyle::InitTKIndicator(arc);
        arc->move(x, busyY);
        arc->startAnimation();
        auto* spokes = new QProgressIndicator(this);
        spokes->setColor(kCaption);
        spokes->setGeometry(x + 60, busyY + 6, 28, 28);
        spokes->startAnimation();
        auto* dots = new QProgressIndicator(this);
        dots->setIndicatorPolicy(QProgressIndicator::Dots);
        dots->setColor(kAccent);
        dots->setGeometry(x + 108, busyY + 6, 28, 28);
        dots->startAnimation();
        caption(this, QStringLiteral("Reading the backup..."), 13, kText, QPoint(x + 152, busyY + 11));
    }

    void buildSliders(QPoint at)
    {
        section(QStringLiteral("Slider"), at);
        const int x = at.x();
        const int y = at.y() + 26;
        auto* position = new QTKBaseSlider(this);
        position->setGeometry(x, y, 276, 20);
        position->setBottomImage(picture("/image/common/slider_bg.png"));
        position->setTopImage(picture("/image/common/slider_fill.png"));
        position->setBtnImage(picture("/image/common/slider_btn.png"));
        position->resetFormat();
        position->setValue(40.0);
        caption(this, QStringLiteral("01:12 / 03:00"), 12, kCaption, QPoint(x + 286, y + 2));
    }

    void buildVideo(QPoint at)
    {
        section(QStringLiteral("Video"), at);
        auto* view = new QTKVideoShowWidget(this);
        view->setBackgroundColor(QColor(30, 30, 30));
        view->setGeometry(at.x(), at.y() + 26, 288, 162);
        auto* volume = new QTKBaseSlider(this);
        volume->setProgressPolicy(QTKBaseProgress::VerticalBar);
        volume->setGeometry(at.x() + 304, at.y() + 26, 20, 110);
        volume->setBottomImage(picture("/image/common/slider_bg_v.png"));
        volume->setTopImage(picture("/image/common/slider_fill_v.png"));
        volume->setBtnImage(picture("/image/common/slider_btn.png"));
        volume->resetFormat();
        volume->setValue(70.0);
        showSampleFrame(view);
    }

    void buildMenuAndList(QPoint at)
    {
        section(QStringLiteral("Menu"), at);
        pictureLabel(this, menuPicture(), at + QPoint(0, 26));

        const QPoint listAt = at + QPoint(0, 330);
        section(QStringLiteral("Scroll area and scroll bars"), listAt);
        auto* list = new QTKScrollAreaWgt(QTKScrollAreaWgt::VerticalAtStart, this);
        list->setGeometry(QRect(listAt + QPoint(0, 26), QSize(260, 200)));
        // Made without a parent; setVerticalScrollBar makes the scroll area its owner.
        auto* bar = new QTKScrollBar(Qt::Vertical);
        QInitCtrlStyle::InitTkScrollBar(bar, 10);
        list->scrollArea()->setVerticalScrollBar(bar);
        const char* const backups[] = {"iPhone 14 Pro", "iPhone 12", "iPhone SE", "iPad Air",
                                       "iPhone 13 mini", "iPhone 11", "iPhone XR", "iPhone 15"};
        // Starts at 3 and steps by 3, so the eight entries read 3, 6, ... 24 Mar 2024.
        int day = 3;
        for (const char* device : backups) {
            list->addItemWgt(listEntry(QStringLiteral("  %1  \u00b7  %2 Mar 2024").arg(QLatin1String(device)).arg(day),
                                       QSize(230, 28), Qt::AlignLeft | Qt::AlignVCenter));
            day += 3;
        }
        // Eight 28-pixel rows with 6-pixel spacing and 8-pixel margins need 224 + 42 + 16 = 282
        // pixels, more than 200, so the list scrolls. The 14-pixel right margin leaves room for
        // the 10-pixel bar.
        list->wgtMainLayout()->setContentsMargins(8, 8, 14, 8);
        list->wgtMainLayout()->setSpacing(6);

        auto* horizontal = new QTKScrollBar(Qt::Horizontal, this);
        horizontal->setGeometry(QRect(listAt + QPoint(0, 240), QSize(260, 10)));
        horizontal->setRange(0, 100);
        horizontal->setPageStep(40);
        horizontal->setValue(30);
        // The hover look, drawn without the mouse.
        QInitCtrlStyle::InitTkScrollBar(horizontal, 10);
        QTKScrollBarStyleAttribute hover = horizontal->styleAttribute();
        hover.alwaysHoverLook = true;
        hover.grooveHoverColor = QColor(232, 235, 240);
        hover.handleHoverColor = QColor(160, 165, 175);
        horizontal->setStyleAttribute(hover);
    }

    void buildHorizontalList(QPoint at)
    {
        section(QStringLiteral("Horizontal list"), at);
        auto* list = new QTKScrollAreaWgt(QTKScrollAreaWgt::HorizontalAtStart, this);
        list->setGeometry(QRect(at + QPoint(0, 26), QSize(300, 96)));
        auto* bar = new QTKScrollBar(Qt::Horizontal);
        QInitCtrlStyle::InitTkScrollBar(bar, 10);
        list->scrollArea()->setHorizontalScrollBar(bar);
        // Five 92-pixel entries with 8-pixel spacing and margins need 460 + 32 + 16 = 508 pixels,
        // more than the 300 available, so this list scrolls.
        for (const char* app : {"WhatsApp", "Business", "LINE", "Viber", "Kik"})
            list->addItemWgt(listEntry(QLatin1String(app), QSize(92, 64), Qt::AlignCenter));
        list->wgtMainLayout()->setContentsMargins(8, 8, 8, 6);
        list->wgtMainLayout()->setSpacing(8);
    }

    void buildCalendar(QPoint at)
    {
        section(QStringLiteral("Date range"), at);
        // Placed 8 pixels left of the column and 8 pixels higher than the other sections' 26-pixel
        // offset.
        pictureLabel(this, calendarPicture(), at + QPoint(-8, 18));
    }
};

} // namespace

QWidget* createInputsPage()
{
    return new InputsPage;
}
