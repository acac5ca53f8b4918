#include "QPasswordEdit.h"

#include "QSecretText.h"
#include "QTKProjectPath.h"
#include "QTkCheckBoxEx.h"

#include <QResizeEvent>

namespace {

constexpr int kEyeSide = 24;
constexpr int kEyeRightInset = 12;

} // namespace

QPasswordEdit::QPasswordEdit(QWidget* parent)
    : QTKLineEdit(parent)
    , m_eye(new QTkCheckBoxEx(this))
{
    m_eye->setFixedSize(kEyeSide, kEyeSide);
    m_eye->setFocusPolicy(Qt::ClickFocus);
    m_eye->setCheckImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/btn_uncheck_eye.png")),
                         QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/btn_check_eye.png")),
                         QString(), true);
    m_eye->setChecked(true);
    setEchoMode(QLineEdit::Password);
    connect(m_eye, &QTKCheckBox::toggled, this, &QPasswordEdit::onCheckBox);
}

void QPasswordEdit::wipeText()
{
    // setText, unlike clear(), also drops the undo history of the typed text.
    // Once the field has let go, this copy is the last holder of the text.
    QString text = this->text();
    setText(QString());
    QSecretText::wipe(text);
}

void QPasswordEdit::onCheckBox(bool checked)
{
    setEchoMode(checked ? QLineEdit::Password : QLineEdit::Normal);
}

void QPasswordEdit::resizeEvent(QResizeEvent* event)
{
    QTKLineEdit::resizeEvent(event);
    m_eye->move(width() - kEyeRightInset - m_eye->width(), (height() - m_eye->height()) / 2);
}
