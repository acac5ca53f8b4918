/*
 * A push button painted by its own QDelegateStyleWidget, which it creates and deletes itself. Both
 * setButtonImage overloads go through applyImages, which stores the normal and selected pictures
 * at the picture ratio and sizes the button from the strip. SetBgSelected then hands one of those
 * pictures to the style as the current image. The remaining members keep per-button state for
 * delegates, such as column, shown flag, state, position and a digital tag with its look, in the
 * Private struct.
 */
#include "QTKStyleButton.h"

#include "QDelegateStyleWidget.h"
#include "QTKPictureFile.h"

#include <QFileInfo>

namespace {

// A strip holds four cells stored at twice their size.
constexpr int kStripWidthDivisor = 8;

} // namespace

struct QTKStyleButton::Private
{
    QDelegateStyleWidget* style = nullptr;
    // Stays -1 until setColumn is called.
    int column = -1;
    QImage normal;
    QImage selected;
    bool shown = true;
    int state = StateNormal;
    QPoint pos;
    bool posEnabled = false;
    bool hoverFollowsSelected = false;
    int digitalTag = 0;
    QPoint tagOffset = QPoint(2, -2);
    QSize tagSize = QSize(-1, -1);
    int tagPixelSize = 12;
    QColor tagBackground = QColor(255, 0, 0, 255);
    QColor tagText = QColor(255, 255, 255, 255);
};

QTKStyleButton::QTKStyleButton(QWidget* parent)
    : QPushButton(parent)
    , d(std::make_unique<Private>())
{
    // The button owns this style and deletes it in the destructor.
    d->style = new QDelegateStyleWidget;
    setStyle(d->style);
}

QTKStyleButton::~QTKStyleButton()
{
    // The widget keeps using its style until it is gone; give it the application's first.
    setStyle(nullptr);
    delete d->style;
}

bool QTKStyleButton::setButtonImage(QString normalPath, QString selectedPath, bool nineSlice)
{
    // Only the normal path is checked; if the selected picture comes back null, applyImages falls
    // back to the normal one.
    if (!QFileInfo::exists(normalPath))
        return false;
    return applyImages(QTKPictureFile::load(normalPath), QTKPictureFile::load(selectedPath), nineSlice);
}

bool QTKStyleButton::setButtonImage(QImage& normal, QImage& selected, bool nineSlice)
{
    return applyImages(normal, selected, nineSlice);
}

bool QTKStyleButton::applyImages(QImage normal, QImage selected, bool nineSlice)
{
    // A null normal picture leaves the earlier images and the size untouched.
    if (normal.isNull())
        return false;
    d->normal = normal;
    d->normal.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    // With no selected picture, a copy of the normal one serves for both looks.
    d->selected = selected.isNull() ? d->normal : selected;
    d->selected.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    d->style->setNineSlice(nineSlice);
    // The width is a quarter of the strip at half size: a stored 320×80 strip gives a 40×40
    // button.
    resize(d->normal.width() / kStripWidthDivisor, d->normal.height() / 2);
    return true;
}

void QTKStyleButton::SetBgSelected(bool selected)
{
    // The picture is copied and given the ratio again before the style gets it.
    QImage current = selected ? d->selected : d->normal;
    current.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    d->style->setCurrentImage(current);
    // Repaints, so the new background shows at once.
    update();
}

// Emits the index, so anything connected learns which row's button was clicked.
void QTKStyleButton::clickWidgt(const QModelIndex& index) { emit emitClickIndex(index); }

void QTKStyleButton::setColumn(int column) { d->column = column; }
int QTKStyleButton::getColumn() const { return d->column; }
void QTKStyleButton::setShow(bool show) { d->shown = show; }
bool QTKStyleButton::isShow() const { return d->shown; }
void QTKStyleButton::setBtnState(int state) { d->state = state; }
int QTKStyleButton::getBtnState() const { return d->state; }
void QTKStyleButton::setPos(QPoint pos) { d->pos = pos; }
QPoint QTKStyleButton::getPos() const { return d->pos; }
void QTKStyleButton::setTableViewPosEnable(bool enable) { d->posEnabled = enable; }
bool QTKStyleButton::getTableViewPosEnable() const { return d->posEnabled; }
void QTKStyleButton::setBgHoverFollowSelected(bool follow) { d->hoverFollowsSelected = follow; }
bool QTKStyleButton::getBgHoverFollwSelected() const { return d->hoverFollowsSelected; }
void QTKStyleButton::setDigitaTag(int count) { d->digitalTag = count; }
int QTKStyleButton::getDigitaTag() const { return d->digitalTag; }
void QTKStyleButton::setTagPosOffset(QPoint offset) { d->tagOffset = offset; }
QPoint QTKStyleButton::getTagPosOffset() const { return d->tagOffset; }
void QTKStyleButton::setTagDrawSize(QSize size) { d->tagSize = size; }
QSize QTKStyleButton::getTagDrawSize() const { return d->tagSize; }
void QTKStyleButton::setTagPixelSize(int pixelSize) { d->tagPixelSize = pixelSize; }
int QTKStyleButton::getTagPixelSize() const { return d->tagPixelSize; }
void QTKStyleButton::setTagBgColor(QColor color) { d->tagBackground = color; }
QColor QTKStyleButton::getTagBgColor() const { return d->tagBackground; }
void QTKStyleButton::setTagTextColor(QColor color) { d->tagText = color; }
QColor QTKStyleButton::getTagTextColor() const { return d->tagText; }
