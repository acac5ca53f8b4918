/*
 * Builds one window that shows pictures of several message boxes. samples lists each box as a
 * caption and a function that sets up a fresh QTKMessageBoxEx. shotOf runs that function, shows
 * the box and grabs it into a pixmap. MessageBoxSheet collects every pixmap when it is
 * constructed, lays them out in two columns and paints each one under its caption.
 * createMessageBoxPage runs the project's message box setup first, because the sheet's constructor
 * already creates and grabs all the boxes.
 */
#include "MessageBoxGallery.h"

#include "GalleryLook.h"
#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKMessageBoxEx.h"
#include "QTKWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVector>

#include <functional>

namespace {

using namespace GalleryLook;
using Box = QTKMessageBox;

const QColor kBackdrop(236, 238, 242);

// One gallery entry: the caption drawn above its picture, and the setup applied to a newly made
// box before it is grabbed.
struct Sample
{
    QString caption;
    std::function<void(QTKMessageBoxEx&)> build;
};

// A plain box is set up through its own operations; the extended ones through theirs.
void plainBox(QTKMessageBoxEx& box, Box::Icon icon, Box::ButtonStyles style, Box::MsgLayouts layout,
              const QString& message)
{
    // The qualified call reaches the base class's setButtonStyle, not the one QTKMessageBoxEx
    // declares, which the extended samples below call.
    box.QTKMessageBox::setButtonStyle(style);
    box.setDrawTextMaxWidth(500);
    box.setMessageLayout(layout);
    box.setMessageIcon(icon);
    box.setMessage(message);
    // The option is read, changed and written back, so only closeHidden differs from what the box
    // already held.
    QTKMessageBoxOption option = box.getMessageBoxOption();
    option.closeHidden = false;
    box.setMessageBoxOption(option);
}

// Rebuilt on each call. The order of the entries is the order of the pictures, filled left to
// right, two per row.
QVector<Sample> samples()
{
    return {
        {QStringLiteral("Warning, OK (default), layout 5"),
         [](QTKMessageBoxEx& box) {
             plainBox(box, Box::Warning, Box::ButtonStyles(1 | 8), Box::MsgLayouts(5),
                      QStringLiteral("The iPhone is locked.\nUnlock it and tap Trust on its screen."));
         }},
        {QStringLiteral("Help, No and Yes (Yes default), layout 5"),
         [](QTKMessageBoxEx& box) {
             plainBox(box, Box::Help, Box::ButtonStyles(4 | 8), Box::MsgLayouts(5),
                      QStringLiteral("Replace the WhatsApp chats on this iPhone?"));
         }},
        {QStringLiteral("Error, Cancel, layout 10"),
         [](QTKMessageBoxEx& box) {
             plainBox(box, Box::Error, Box::StyleCancel, Box::MsgLayouts(10),
                      QStringLiteral("The backup could not be read."));
         }},
        {QStringLiteral("Success, no buttons (style 3), layout 10"),
         [](QTKMessageBoxEx& box) {
             plainBox(box, Box::Success, Box::ButtonStyles(3), Box::MsgLayouts(10),
                      QStringLiteral("Backup finished."));
         }},
        {QStringLiteral("Extended: one OK button"),
         [](QTKMessageBoxEx& box) {
             box.setMessageIcon(Box::Success);
             box.setMessage(QStringLiteral("The chats were exported."));
             box.setButtonStyle(Box::StyleOk);
         }},
        {QStringLiteral("Extended: OK and Cancel, as the exit question"),
         [](QTKMessageBoxEx& box) {
             box.setMessageIcon(Box::Help);
             box.setDrawTextMaxWidth(250);
             box.setMessage(QStringLiteral("The program is running. Are you sure you want to exit?"));
             box.showOKAndCancelButton();
             box.getButtonOK()->setText(QStringLiteral("Exit"));
         }},
        {QStringLiteral("Extended: No and Yes with a check box"),
         [](QTKMessageBoxEx& box) {
             box.setMessageIcon(Box::Warning);
             box.setMessage(QStringLiteral("Restoring replaces the LINE chats on the destination iPhone."));
             box.setButtonStyle(Box::ButtonStyles(4 | 8));
             auto* check = new QTKCheckBox;
             QInitCtrlStyle::InitCheckBox(check);
             check->setBgFillMode(false);
             box.setCheckBox(check);
             box.setCheckBoxText(QStringLiteral("Do not ask again before a restore"));
             box.setChecked(true);
         }},
        {QStringLiteral("Extended: a long word is broken"),
         [](QTKMessageBoxEx& box) {
             box.setMessageIcon(Box::Error);
             box.setMessage(QStringLiteral("Cannot open /Users/backup/0000812000143D0E2EA2802E/Manifest.db"));
             box.setButtonStyle(Box::StyleOk);
         }},
    };
}

// The box is a local that is destroyed on return, so only the grabbed pixmap survives. It is shown
// first so the grab captures it as displayed, then hidden again.
QPixmap shotOf(const Sample& sample)
{
    QTKMessageBoxEx box;
    sample.build(box);
    box.show();
    const QPixmap shot = box.grab();
    box.hide();
    return shot;
}

// The boxes side by side, each with its caption, on a desktop-like backdrop.
class MessageBoxSheet : public QTKWidget
{
public:
    MessageBoxSheet()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe message boxes"));
        setBackgrounColor(kBackdrop);
        for (const Sample& sample : samples())
            m_shots.append({sample.caption, shotOf(sample)});

        // Each row's height is its tallest caption plus picture. A new row starts at the previous
        // row's top plus that height and kGap. With eight samples this gives four rows, and the
        // second picture of each row sits at x = 24 + 400 + 24 = 448.
        const int columns = 2;
        int rowHeight = 0;
        int rowTop = kMargin;
        for (int i = 0; i < m_shots.size(); ++i) {
            // Dividing the pixel size by the device pixel ratio gives the logical size used for
            // layout: a 1000 by 400 pixel grab at ratio 2 counts as 500 by 200.
            const QSize size = m_shots[i].second.size() / m_shots[i].second.devicePixelRatio();
            const int column = i % columns;
            if (column == 0 && i > 0) {
                rowTop += rowHeight + kGap;
                rowHeight = 0;
            }
            // The stored point is the picture's top-left corner. The caption occupies the
            // kCaptionHeight band just above it, which paintEvent recovers by subtracting the same
            // height.
            m_places.append(QPoint(kMargin + column * (kCellWidth + kGap), rowTop + kCaptionHeight));
            rowHeight = qMax(rowHeight, kCaptionHeight + size.height());
        }
        // The width is two cells plus the margins and one gap: 48 + 800 + 24 = 872. The height
        // ends one margin below the last row.
        resize(kMargin * 2 + columns * kCellWidth + (columns - 1) * kGap, rowTop + rowHeight + kMargin);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base paint runs first so the backdrop lies under the captions and pictures.
        QTKWidget::paintEvent(event);
        QPainter painter(this);
        painter.setFont(designFont(12));
        painter.setPen(kCaption);
        for (int i = 0; i < m_shots.size(); ++i) {
            const QPoint place = m_places[i];
            // The caption is indented 8 pixels from the picture's left edge and clipped to one
            // cell's width.
            painter.drawText(QRect(place.x() + 8, place.y() - kCaptionHeight, kCellWidth, kCaptionHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, m_shots[i].first);
            painter.drawPixmap(place, m_shots[i].second);
        }
    }

private:
    static constexpr int kMargin = 24;
    static constexpr int kGap = 24;
    static constexpr int kCellWidth = 400;
    static constexpr int kCaptionHeight = 22;

    // Holds the caption and picture for each sample, in sample order. m_places holds the matching
    // top-left point at the same index.
    QVector<QPair<QString, QPixmap>> m_shots;
    QVector<QPoint> m_places;
};

} // namespace

QWidget* createMessageBoxPage()
{
    // Must run before the sheet is constructed, because the constructor builds and grabs every
    // box.
    QInitProject::InitMessageBox();
    return new MessageBoxSheet;
}
