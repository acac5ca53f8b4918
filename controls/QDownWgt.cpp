#include "QDownWgt.h"

#include <QEvent>
#include <QScopedValueRollback>

QDownWgt::QDownWgt(QWidget* parent)
    : QDownWgt(parent, DrawFixed)
{
}

QDownWgt::QDownWgt(QWidget* parent, dlgType kind)
    : QTKDialog(parent, kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // A pop-up is neither dragged nor resized by its edges.
    setMoveTopHeight(0);
    setStretchWidth(0);
    installEventFilter(this);
}

bool QDownWgt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        // Hiding the active pop-up deactivates it once more, before it
        // counts as hidden: say it once.
        if (isVisible() && !m_hiding) {
            const QScopedValueRollback<bool> hiding(m_hiding, true);
            emit emitFocusOut();
            hide();
        }
        return true;
    }
    if (watched == this && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QTKDialog::eventFilter(watched, event);
}
