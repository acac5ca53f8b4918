/*
 * Extends the preview tool bar of a chat list with an account combo, which shows only when at
 * least two category ids are given. While the combo is shown, the search line and its check box
 * move to a second row. Choosing an entry emits that entry's id. The labels depend only on
 * position, so retranslation rebuilds them as "Account n".
 */
#include "QCategoryToolWgt.h"

#include "QBrowserDefine.h"
#include "QInitCtrlStyle.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKSDComboBox.h"

#include <QPainter>

namespace {

constexpr int kCategoryEdge = 10;
constexpr int kCategorySearchGap = 8;
// The combo is centred on y 30; for example, a 32 px combo gets top 30 - 16 = 14.
constexpr int kComboMiddle = 30;
constexpr int kSecondRowTop = 60;

} // namespace

QCategoryToolWgt::QCategoryToolWgt(QWidget* parent)
    : QBasePreviewToolWgt(parent)
    , m_combo(new QTKSDComboBox(this))
{
    QInitCtrlStyle::InitSDTKCombox(m_combo, 300, 32);
    m_combo->hide();
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QCategoryToolWgt::onCmbCategoryChange);
    retranslateUi();
}

void QCategoryToolWgt::retranslateUi()
{
    QBasePreviewToolWgt::retranslateUi();
    for (int i = 0; i < m_combo->count(); ++i)
        m_combo->setItemText(i, accountText(i + 1));
    m_combo->setDisplayText(m_combo->currentText());
}

void QCategoryToolWgt::resetControlLocation()
{
    QBasePreviewToolWgt::resetControlLocation();
    // A hidden combo leaves the base layout alone.
    if (m_combo->isHidden())
        return;
    m_combo->move(kCategoryEdge, kComboMiddle - (m_combo->height() + 1) / 2);
    QTKLineEdit* search = searchEdit();
    QTKCheckBox* check = searchCheckBox();
    // Past a visible check box of, say, 20 px, the search starts at 10 + 20 - 1 + 8 = 37.
    const int searchLeft = check->isHidden() ? kCategoryEdge : kCategoryEdge + check->width() - 1 + kCategorySearchGap;
    search->move(searchLeft, kSecondRowTop);
    check->move(kCategoryEdge, kSecondRowTop + (search->height() + 1) / 2 - (check->height() + 1) / 2);
}

void QCategoryToolWgt::scanningSet()
{
    QBasePreviewToolWgt::scanningSet();
    m_combo->hide();
    resetControlLocation();
}

void QCategoryToolWgt::showDataEmptyView(bool empty)
{
    QBasePreviewToolWgt::showDataEmptyView(empty);
    m_combo->setEnabled(!empty);
}

void QCategoryToolWgt::InitCatagoryCmb(QList<unsigned long long> ids)
{
    {
        // Blocked so that filling the combo and choosing its first entry emit no
        // emitCategoryChange.
        const QSignalBlocker quiet(m_combo);
        m_combo->clear();
        for (int i = 0; i < ids.size(); ++i)
            m_combo->addItem(accountText(i + 1), QVariant::fromValue<qulonglong>(ids[i]));
        // -1 leaves an empty combo with nothing chosen.
        m_combo->setCurrentIndex(ids.isEmpty() ? -1 : 0);
    }
    m_combo->setDisplayText(m_combo->currentText());
    // Zero or one account leaves nothing to choose, so the combo stays hidden.
    m_combo->setVisible(ids.size() >= 2);
    resetControlLocation();
}

void QCategoryToolWgt::onCmbCategoryChange(int index)
{
    m_combo->setDisplayText(m_combo->itemText(index));
    emit emitCategoryChange(m_combo->itemData(index).value<qulonglong>());
}

void QCategoryToolWgt::paintEvent(QPaintEvent* event)
{
    QBasePreviewToolWgt::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Wat_Browser::kSeparatorColor);
    // A one-pixel separator along the right edge.
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

QString QCategoryToolWgt::accountText(int position) const
{
    return QStringLiteral("%1 %2").arg(tr("Account")).arg(position);
}
