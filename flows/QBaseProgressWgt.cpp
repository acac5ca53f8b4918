/*
 * Shows a job's progress: an animation, and a light rounded panel that holds a title, a
 * percentage, a bar and optional issue lines. setProgress keeps the stored value, the bar and the
 * percent text in step. resetControlLocation places the title and percent on one centre line above
 * the bar and stacks the issue lines below it. paintEvent then sizes the panel from the geometry
 * that layout set, so a new layout must come before the panel is drawn in its new place.
 */
#include "QBaseProgressWgt.h"

#include "QBaseImageDraw.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKBaseProgress.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>

namespace {

// The bar starts 20 px inside the panel (444 - 424) and ends 26 px before its right edge (424 +
// 536 = 960 against 934).
const int kPanelX = 424;
const int kPanelWidth = 536;
const int kBarX = 444;
const int kBarRight = 934;
const QColor kPanelColor(248, 248, 248);

} // namespace

QBaseProgressWgt::QBaseProgressWgt(QWidget* parent)
    : QBaseTransferWgt(parent),
      m_percent(new QLabel(this)),
      m_progressTitle(new QLabel(this)),
      m_bar(new QTKBaseProgress(this)),
      m_animation(new QLabel(this)),
      m_movie(new QMovie(this))
{
    QInitCtrlStyle::InitLabel(m_percent, 18, true);
    QInitCtrlStyle::InitPalette(m_percent, QColor(39, 130, 225), QPalette::WindowText);
    QInitCtrlStyle::InitLabel(m_progressTitle, 15, true);
    m_progressTitle->setWordWrap(true);

    m_bar->setBottomImage(QTKProjectPath::getResourcePath("/image/common/prog_bottom.png"));
    m_bar->setTopImage(QTKProjectPath::getResourcePath("/image/common/prog_top.png"));
    m_bar->setValue(0.0);
    m_bar->resetFormat();

    m_animation->setMovie(m_movie);
    setBtnOffsBottom(30);
    setBtnOffsTop(20);
    // Gives the percent label the text "0%" and a size before the first layout measures it.
    setProgress(0);
}

QBaseProgressWgt::~QBaseProgressWgt()
{
    // The issue labels are deleted here, as setProgressIssues also does before it replaces them.
    qDeleteAll(m_progressLines);
}

void QBaseProgressWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
}

void QBaseProgressWgt::resetView()
{
    setProgress(0);
}

void QBaseProgressWgt::setMainImage(QString path)
{
    // The static picture is hidden, and the movie label shows in its place at the same point
    // (30,150). The movie is stopped before the new file is set.
    mainImage()->hide();
    m_movie->stop();
    m_movie->setFileName(path);
    m_movie->start();
    m_animation->adjustSize();
}

void QBaseProgressWgt::setProgressTitle(QString text)
{
    // Word wrap breaks the title 140 px short of the text width; the percent label sits at the
    // right end of the same line.
    m_progressTitle->setFixedWidth(textMaxWidth() - 140);
    m_progressTitle->setText(text);
    m_progressTitle->adjustSize();
}

void QBaseProgressWgt::setProgressIssues(QStringList lines)
{
    qDeleteAll(m_progressLines);
    // The new labels are placed only by the next resetControlLocation.
    m_progressLines = makeLines(lines, 15, textMaxWidth() - 80);
}

void QBaseProgressWgt::setProgress(float value)
{
    m_progress = value;
    m_bar->setValue(double(value));
    // The int cast truncates, so 42.7 shows as "42%".
    m_percent->setText(QStringLiteral("%1%").arg(int(value)));
    m_percent->adjustSize();
}

void QBaseProgressWgt::setBackupChecking(bool checking)
{
    m_checking = checking;
}

QString QBaseProgressWgt::checkingTitle()
{
    return tr("Checking the backup...");
}

void QBaseProgressWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    mainImage()->move(30, 150);
    m_animation->move(30, 150);

    // centre is y + top offset + 29, and the bar spans +58 to +67, 10 px including both corners.
    // The percent's x is 934 + 1 - width, so its last pixel lands on kBarRight.
    int y = placeTitleAndIssues(getMainTitleTopGap() + 138);
    const int centre = y + buttonsOffsetTop() + 29;
    m_progressTitle->move(kBarX, centre - m_progressTitle->height() / 2);
    m_percent->move(kBarRight + 1 - m_percent->width(), centre - m_percent->height() / 2);
    m_bar->setGeometry(QRect(QPoint(kBarX, y + buttonsOffsetTop() + 58), QPoint(kBarRight, y + buttonsOffsetTop() + 67)));

    // Each issue line sits 18 px below the bottom of the one before it; the first one starts from
    // just under the bar.
    y += buttonsOffsetTop() + 66;
    for (QLabel* line : m_progressLines) {
        line->move(kBarX, y + 18);
        y = line->geometry().bottom();
    }
    // The notes follow 24 px plus the bottom offset below the last line, or below the bar when
    // there are no lines.
    placeNotes(y + 24 + buttonsOffsetBottom());
    backButton()->move(20, height() - 20 - backButton()->height());
    update();
}

void QBaseProgressWgt::paintEvent(QPaintEvent* event)
{
    QBaseTransferWgt::paintEvent(event);
    const QRect bar = m_bar->geometry();
    // The panel top is bar.top - 58, which is the title's centre line minus 29. Without lines its
    // height is 93, so it ends at bar.top + 35. With lines it reaches 24 px below the last line's
    // bottom (82 - 58).
    const int height = m_progressLines.isEmpty() ? 93 : m_progressLines.last()->geometry().bottom() - bar.top() + 82;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelColor);
    painter.drawPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(kPanelX, bar.top() - 58, kPanelWidth, height), 8));
}
