/*
 * Builds the tool bar across the top of a category view: a tristate search check box, hidden until
 * it is asked for, and a search box with its icon, both centred on the bar's middle line, with a
 * separator drawn along the bar's foot. Typed text and check clicks leave as signals. A scan
 * empties and locks both controls, and the end of the scan, or a view that is not empty, unlocks
 * them.
 */
#include "QBasePreviewToolWgt.h"

#include "QBrowserDefine.h"
#include "QInitCtrlStyle.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKProjectPath.h"

#include <QPainter>

namespace {

const QSize kSearchSize(260, 32);
constexpr int kEdge = 10;
constexpr int kSearchGap = 8;

} // namespace

QBasePreviewToolWgt::QBasePreviewToolWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
    , m_searchCheck(new QTKCheckBox(this))
    , m_searchEdit(new QTKLineEdit(this))
{
    setBackgrounColor(Qt::transparent);
    QInitCtrlStyle::InitCheckBox(m_searchCheck);
    m_searchCheck->setTristate(true);
    m_searchCheck->hide();
    QInitCtrlStyle::InitLineEdit(m_searchEdit);
    m_searchEdit->setBtnMode(true);
    m_searchEdit->resize(kSearchSize);
    m_searchEdit->setTextMargins(30, 0, 8, 0);
    m_searchEdit->setRectIcon(QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/btn_search.png"));
    m_searchEdit->setIconRect(QRect(QPoint(6, -1), QPoint(5, -2)));
    connect(m_searchEdit, &QLineEdit::textChanged, this, &QBasePreviewToolWgt::emitSearchTextChange);
    connect(m_searchCheck, &QAbstractButton::clicked, this, &QBasePreviewToolWgt::onClickSearchCheck);
    retranslateUi();
}

void QBasePreviewToolWgt::retranslateUi() { m_searchEdit->setPlaceholderText(tr("Search")); }

void QBasePreviewToolWgt::showCheckBox(bool show)
{
    m_searchCheck->setVisible(show);
    resetControlLocation();
}

void QBasePreviewToolWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // The check box is placed even while hidden, so it is already in place when showCheckBox makes
    // it visible.
    m_searchCheck->move(kEdge, centredTop(m_searchCheck->height()));
    // A hidden check box gives its place to the search box at kEdge. Otherwise, with a 16-wide box
    // at x 10, geometry().right() is 25 and the search box starts at 33.
    const int searchLeft = m_searchCheck->isHidden() ? kEdge : rightOf(m_searchCheck, kSearchGap);
    m_searchEdit->move(searchLeft, centredTop(m_searchEdit->height()));
}

void QBasePreviewToolWgt::scanningSet()
{
    m_searchCheck->setCheckState(Qt::Unchecked);
    m_searchCheck->setEnabled(false);
    {
        // Clearing the text would fire textChanged and with it emitSearchTextChange, making the
        // views run an empty search; the blocker lifts at the end of this scope.
        const QSignalBlocker quiet(m_searchEdit);
        m_searchEdit->clear();
    }
    m_searchEdit->setEnabled(false);
}

void QBasePreviewToolWgt::scanFinishedSet()
{
    m_searchCheck->setEnabled(true);
    m_searchEdit->setEnabled(true);
}

void QBasePreviewToolWgt::showDataEmptyView(bool empty)
{
    m_searchCheck->setEnabled(!empty);
    m_searchEdit->setEnabled(!empty);
}

bool QBasePreviewToolWgt::isCheckFilter() { return m_searchCheck->isChecked(); }

Qt::CheckState QBasePreviewToolWgt::getSearchCheckState() const { return m_searchCheck->checkState(); }

void QBasePreviewToolWgt::setSearchCheckState(Qt::CheckState state) { m_searchCheck->setCheckState(state); }

void QBasePreviewToolWgt::onClickSearchCheck(bool checked)
{
    // A click on a tristate box can leave it partly checked; setting the clicked bool makes it
    // settle on checked or unchecked.
    m_searchCheck->setChecked(checked);
    m_searchCheck->update();
    emit emitSearchClicked(checked);
}

void QBasePreviewToolWgt::paintEvent(QPaintEvent* event)
{
    QTKWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Wat_Browser::kSeparatorColor);
    // height() - 1 is the bar's last pixel row.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

// A bar 40 high and a control 32 high give 20 - 16 = 4. Each half rounds up, so height 41 with a
// 16-high control gives 21 - 8 = 13.
int QBasePreviewToolWgt::centredTop(int controlHeight) const { return (height() + 1) / 2 - (controlHeight + 1) / 2; }

// right() is left + width - 1, so the gap is counted from the control's last pixel column.
int QBasePreviewToolWgt::rightOf(const QWidget* control, int gap) { return control->geometry().right() + gap; }
