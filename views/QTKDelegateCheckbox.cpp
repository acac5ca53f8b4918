/*
 * Holds the three state images of a painted check box, its position in the cell and its click
 * margins, and turns a cell rect into the box rect and the click rect. Each image is treated as
 * twice its logical size: the box's width and height are half the checked image's pixels, and
 * drawing uses half the image's size.
 */
#include "QTKDelegateCheckbox.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"

#include <QPainter>

namespace {

constexpr int kCheckboxAutoPos = -1;
constexpr int kAutoLeft = 5;

} // namespace

QTKDelegateCheckbox::QTKDelegateCheckbox(QPoint defaultPos)
    : m_pos(defaultPos)
{
}

QTKDelegateCheckbox::~QTKDelegateCheckbox() = default;

void QTKDelegateCheckbox::setImages(const QString& unchecked, const QString& partially, const QString& checked)
{
    // An empty path or a failed load leaves that state's image null, and draw then paints nothing
    // for that state.
    m_unchecked = loadPicture(unchecked);
    m_partially = loadPicture(partially);
    m_checked = loadPicture(checked);
    // An empty checked path keeps the previous size, while a checked image that fails to load sets
    // the size to 0 by 0.
    if (!checked.isEmpty()) {
        m_width = m_checked ? m_checked->width() / 2 : 0;
        m_height = m_checked ? m_checked->height() / 2 : 0;
    }
}

QImage* QTKDelegateCheckbox::unCheckedImage() const { return m_unchecked.get(); }
QImage* QTKDelegateCheckbox::partiallyImage() const { return m_partially.get(); }
QImage* QTKDelegateCheckbox::checkedImage() const { return m_checked.get(); }
int QTKDelegateCheckbox::width() const { return m_width; }
int QTKDelegateCheckbox::height() const { return m_height; }
void QTKDelegateCheckbox::setPos(QPoint pos) { m_pos = pos; }
QPoint QTKDelegateCheckbox::pos() const { return m_pos; }

void QTKDelegateCheckbox::setOffsets(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void QTKDelegateCheckbox::offsets(int& left, int& top, int& right, int& bottom) const
{
    left = m_left;
    top = m_top;
    right = m_right;
    bottom = m_bottom;
}

QRect QTKDelegateCheckbox::boxRect(const QRect& cell) const
{
    const int x = m_pos.x() == kCheckboxAutoPos ? kAutoLeft : m_pos.x();
    // With both coordinates automatic, a 16-pixel box in a cell 30 high sits 5 pixels from the
    // left and 7 from the top.
    const int y = m_pos.y() == kCheckboxAutoPos ? (cell.height() - m_height) / 2 : m_pos.y();
    return QRect(cell.left() + x, cell.top() + y, m_width, m_height);
}

QRect QTKDelegateCheckbox::clickRect(const QRect& cell) const
{
    // The margins grow the rect outward: a box at (5, 7), 16 by 16, with all margins 2 gives a
    // click rect at (3, 5), 20 by 20.
    return boxRect(cell).adjusted(-m_left, -m_top, m_right, m_bottom);
}

void QTKDelegateCheckbox::draw(QPainter* painter, const QRect& box, int checkState) const
{
    // State 0 is unchecked and 1 is partly checked; any other value draws the checked image.
    QImage* image = checkState == 0 ? m_unchecked.get() : checkState == 1 ? m_partially.get() : m_checked.get();
    if (!image)
        return;
    const QSize logical = image->size() / 2;
    QBaseImageDraw::drawImage(*painter, QRect(box.topLeft(), logical), QRect(QPoint(0, 0), logical), *image);
}

std::unique_ptr<QImage> QTKDelegateCheckbox::loadPicture(const QString& path)
{
    // An empty path returns null without calling the loader.
    if (path.isEmpty())
        return nullptr;
    auto image = std::make_unique<QImage>(QTKPictureFile::load(path));
    // A path that the loader cannot read gives a null image, which is returned as nullptr rather
    // than kept.
    if (image->isNull())
        return nullptr;
    return image;
}
