/*
 * Lays out a report page. A picture sits at (30, 150). At x 424 a column holds the title, the
 * issue text and its lines, a row of up to two action buttons, then the note text and its lines.
 * Home and Back sit in the bottom corners. Setters fill the labels and hide any whose text is
 * empty; resetControlLocation then stacks only the visible parts, each below the one before.
 */
#include "QBaseTransferWgt.h"

#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QProductLinks.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QTitleWords.h"

#include <QImage>
#include <QLabel>

namespace {

const int kTextColumnX = 424;
const int kTitlePixelSize = 24;
const QColor kNoteColor(255, 82, 9);

QLabel* makeWrappedLabel(QWidget* parent, int pixelSize, bool bold)
{
    auto* label = new QLabel(parent);
    QInitCtrlStyle::InitLabel(label, pixelSize, bold);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QTKBaseButton* makeActionButton(QWidget* parent, void (*style)(void*))
{
    auto* button = new QTKBaseButton(parent);
    style(button);
    QInitCtrlStyle::InitFont(button, 18, false);
    button->setFixedSize(170, 44);
    button->hide();
    return button;
}

} // namespace

QBaseTransferWgt::QBaseTransferWgt(QWidget* parent)
    : QBaseOperateWgt(parent),
      m_mainImage(new QTKWidget(this)),
      m_title(makeWrappedLabel(this, kTitlePixelSize, true)),
      m_issue(makeWrappedLabel(this, 15, false)),
      m_note(makeWrappedLabel(this, 16, true)),
      m_btnHome(new QTKBaseButton(this)),
      m_btnDark(makeActionButton(this, &QInitCtrlStyle::InitDarkButton)),
      m_btnLight(makeActionButton(this, &QInitCtrlStyle::InitLightButton))
{
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/MainWgt/bg_center.png"), false);
    m_mainImage->hide();
    // The three fixed labels take the width in force now; a later setTextMaxWidth changes only
    // line labels made after it.
    m_title->setFixedWidth(m_textWidth);
    m_issue->setFixedWidth(m_textWidth);
    m_issue->setTextFormat(Qt::RichText);
    m_note->setFixedWidth(m_textWidth);
    QInitCtrlStyle::InitPalette(m_note, kNoteColor, QPalette::WindowText);
    m_note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_btnHome->setButtonImage(QTKProjectPath::getResourcePath("/image/MainWgt/btn_home.png"), true);
    m_btnHome->hide();
    connect(m_btnHome, &QPushButton::clicked, this, &QBaseTransferWgt::emitBackToHome);

    // Unlike the base page, every report page shows Back and enables it.
    backButton()->show();
    backButton()->setEnabled(true);
}

QBaseTransferWgt::~QBaseTransferWgt()
{
    qDeleteAll(m_issueLines);
    qDeleteAll(m_noteLines);
}

void QBaseTransferWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_btnHome->setToolTip(tr("Back to Home"));
}

void QBaseTransferWgt::setShowDeviceName(QString source, QString target)
{
    m_sourceName = source;
    m_targetName = target;
}

void QBaseTransferWgt::setMainImage(QString path)
{
    m_mainImage->setBackgroundImage(path, false);
    m_mainImage->show();
}

void QBaseTransferWgt::setLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    showSized(label);
}

void QBaseTransferWgt::showSized(QLabel* label)
{
    label->adjustSize();
    label->setVisible(!label->text().isEmpty());
}

void QBaseTransferWgt::setMainTitle(QString text)
{
    QTitleWords::setText(m_title, text, kTitlePixelSize);
    showSized(m_title);
}

void QBaseTransferWgt::setMainIssues(QString text)
{
    setLabelText(m_issue, text);
}

void QBaseTransferWgt::setMainNote(QString text)
{
    setLabelText(m_note, text);
}

QList<QLabel*> QBaseTransferWgt::makeLines(const QStringList& lines, int pixelSize, int width)
{
    QList<QLabel*> labels;
    for (const QString& text : lines) {
        QLabel* label = makeWrappedLabel(this, pixelSize, false);
        label->setFixedWidth(width);
        label->setText(text);
        label->adjustSize();
        // Lowered below the page's other children so the buttons and fixed labels stay on top
        // where a line overlaps them.
        label->lower();
        label->show();
        labels.append(label);
    }
    return labels;
}

void QBaseTransferWgt::setIssuesList(QStringList lines)
{
    // The old lines are deleted before new ones are made, so repeated calls do not pile up labels.
    qDeleteAll(m_issueLines);
    m_issueLines = makeLines(lines, 15, m_textWidth);
    resetControlLocation();
}

void QBaseTransferWgt::setNoteList(QStringList lines, int pixelSize)
{
    // Unlike setIssuesList this does not relayout; the new lines are placed on the next
    // resetControlLocation.
    qDeleteAll(m_noteLines);
    m_noteLines = makeLines(lines, pixelSize, m_textWidth);
}

QLabel* QBaseTransferWgt::getNoteLabel(int index) const
{
    return index >= 0 && index < m_noteLines.size() ? m_noteLines.at(index) : nullptr;
}

void QBaseTransferWgt::setTextMaxWidth(int width)
{
    m_textWidth = width;
}

int QBaseTransferWgt::getMainTitleTopGap() const
{
    return m_titleTopGap;
}

void QBaseTransferWgt::setMainTitleTopGap(int gap)
{
    m_titleTopGap = gap;
}

void QBaseTransferWgt::setBtnOffsTop(int offset)
{
    m_btnOffsTop = offset;
}

void QBaseTransferWgt::setBtnOffsBottom(int offset)
{
    m_btnOffsBottom = offset;
}

void QBaseTransferWgt::onLinkFeedBack()
{
    QFileUtil::openMailClient(QProductLinks::supportMailAddress());
}

int QBaseTransferWgt::placeTitleAndIssues(int y)
{
    // isVisibleTo judges visibility relative to the page, so the layout is right even before the
    // page itself is shown. Example: a title at y 200 that is 30 px high has bottom 229, so the
    // issue text starts at 244.
    if (m_title->isVisibleTo(this)) {
        m_title->move(kTextColumnX, y);
        y = m_title->geometry().bottom() + 15;
    }
    if (m_issue->isVisibleTo(this)) {
        m_issue->move(kTextColumnX, y);
        y = m_issue->geometry().bottom() + 7;
    }
    for (QLabel* line : m_issueLines) {
        // Each line sits 8 px below the previous bottom, and y then follows that line's own
        // bottom.
        line->move(kTextColumnX, y + 8);
        y = line->geometry().bottom();
    }
    return y;
}

void QBaseTransferWgt::placeNotes(int y)
{
    if (m_note->isVisibleTo(this)) {
        m_note->move(kTextColumnX, y);
        y = m_note->geometry().bottom() + 5;
    }
    for (QLabel* line : m_noteLines) {
        line->move(kTextColumnX, y + 8);
        y = line->geometry().bottom();
    }
}

void QBaseTransferWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    m_btnHome->move(width() - 20 - m_btnHome->width(), height() - 20 - backButton()->height());
    backButton()->move(20, height() - 20 - backButton()->height());
    m_mainImage->move(30, 150);

    // The column starts at y 200 plus the title top gap a page may set.
    int y = placeTitleAndIssues(m_titleTopGap + 200);
    const bool lightShown = m_btnLight->isVisibleTo(this);
    const bool darkShown = m_btnDark->isVisibleTo(this);
    if (lightShown || darkShown) {
        y += m_btnOffsTop;
        m_btnLight->move(kTextColumnX, y);
        // With both buttons shown, Dark sits 20 px right of Light: 424 + 170 + 20 = 614. Shown
        // alone, Dark takes Light's place at 424.
        m_btnDark->move(lightShown ? m_btnLight->geometry().right() + 1 + 20 : kTextColumnX, y);
        // Light is moved even when hidden and is as tall as Dark, so its bottom marks the row's
        // bottom in every case.
        y = m_btnLight->geometry().bottom();
    }
    y += m_btnOffsBottom;
    placeNotes(y);
}
