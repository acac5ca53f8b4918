// The project styles of the item delegates; declared with the other project
// styles in the control library, defined here beside the delegates.
#include "QInitCtrlStyle.h"

#include "QTKBaseStyleDelegate.h"
#include "QTKProjectPath.h"

namespace {

QString resource(const char* relative)
{
    return QTKProjectPath::getResourcePath(QString::fromLatin1(relative));
}

} // namespace

void QInitCtrlStyle::InitTkStyleDelegate(void* delegate, bool rounded)
{
    if (!delegate)
        return;
    auto* style = static_cast<QTKBaseStyleDelegate*>(delegate);
    style->setSelectedBackgroundColor(QColor(229, 239, 255));
    style->setSelectedTextColor(QColor(57, 57, 57));
    style->setDrawBottomLine(false);
    style->setCheckboxImage(resource("/image/common/btn_uncheck.png"), resource("/image/common/btn_partially.png"),
                            resource("/image/common/btn_check.png"));
    style->setImageDrawType(QTKViewDrawDelegate::DrawNaturalCentre);
    style->setCheckboxPos(QPoint(10, -1));
    if (rounded) {
        QTKDrawViewRoundedInfo info;
        info.radius = 5;
        info.cornerColor = QColor(255, 255, 255);
        info.cornerByImage = true;
        style->setDrawRoundedInfo(info);
    }
}
