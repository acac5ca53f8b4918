/*
 * Builds a fixed-size dialog with a device picture above a wrapped, centred rich-text message that
 * names the device; the close button closes it, and keys that isDialogEndKey accepts are
 * swallowed. Setting the name lays the dialog out again.
 */
#include "QWaitUnlockDlg.h"

#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QWaitIndicatorDlg.h"

#include <QKeyEvent>
#include <QLabel>

QWaitUnlockDlg::QWaitUnlockDlg(QWidget* parent)
    : QTKStandardDialog(parent), m_message(new QLabel(this)), m_picture(new QTKWidget(this))
{
    QInitCtrlStyle::InitDlg(this);
    QInitCtrlStyle::InitBg(this);
    setFixedSize(316, 301);
    setWindowTitle(QString());
    setLogoImage(QString());
    addCloseBtn(QTKProjectPath::getResourcePath("/image/btn_close.png"), true);
    connect(closeButton(), &QPushButton::clicked, this, &QDialog::close);
    m_picture->setBackgroundImage(QTKProjectPath::getResourcePath("/image/DeviceState/iphone_unlock.png"), true);
    QInitCtrlStyle::InitLabel(m_message, 14, false);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFormat(Qt::RichText);
}

void QWaitUnlockDlg::setIphoneName(QString name)
{
    m_message->setText(tr("Please unlock %1 to continue.").arg(QRichTextName::accent(name)));
    m_message->adjustSize();
    resetControlLocation();
}

void QWaitUnlockDlg::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    m_picture->move((width() - m_picture->width()) / 2, 42);
    // A QRect built from two corners includes both: in the 316 by 301 dialog the label spans x 28
    // to 287, leaving 28 pixels on each side, and ends 20 pixels above the bottom.
    m_message->setGeometry(QRect(QPoint(28, m_picture->geometry().bottom() + 6), QPoint(width() - 29, height() - 21)));
}

void QWaitUnlockDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowed keys never reach the base handler.
    if (QWaitIndicatorDlg::isDialogEndKey(event->key()))
        return;
    QTKStandardDialog::keyPressEvent(event);
}
