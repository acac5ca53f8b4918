/*
 * A Find My prompt page: four illustrated steps in one row and a wrapping note below them. The
 * constructor sets the area margins, adds the steps, creates the note and calls retranslateUi.
 * That sets the title, a step font size chosen by language, and the step and note texts, then lays
 * out. The layout sizes the steps from the panel width and places the note in the bottom margin
 * band.
 */
#include "QFindMyIphoneWgt.h"

#include "QBaseDeviceStepWgt.h"
#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"
#include "QLanguageList.h"
#include "QOperateWgt.h"

#include <QLabel>

namespace {

const QMargins kFindAreaMargins(20, 65, 20, 80);
constexpr int kFindStepInset = 42;
constexpr int kFindStepGap = 35;
// What the four steps and their gaps leave of the area, as the design measures it.
constexpr int kStepSpacing = 2 * kFindStepInset + 107;
constexpr int kFindStepTextBand = 72;
constexpr int kFindNoteFontSize = 14;
constexpr int kLatinStepFontSize = 14;
constexpr int kOtherStepFontSize = 13;

// Short step texts (English, Chinese) fit at the larger size; the longer
// translations take the smaller one.
int stepFontSize() { return QLanguageList::current().shortTexts ? kLatinStepFontSize : kOtherStepFontSize; }

} // namespace

QFindMyIphoneWgt::QFindMyIphoneWgt(QWidget* parent)
    : QDevicePromptWgt(parent)
{
    stepPanel()->setRectAreaMg(kFindAreaMargins);
    addSteps({QStringLiteral("findIPhone1.png"), QStringLiteral("findIPhone2.png"), QStringLiteral("findIPhone3.png"),
              QStringLiteral("findIPhone4.png")},
             QRect(-1, 20, 0, 0), kFindStepTextBand);
    m_note = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_note, kFindNoteFontSize, false);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_note->setWordWrap(true);
    retranslateUi();
}

QString QFindMyIphoneWgt::titleText() const
{
    const QString name = QStringLiteral("<a style='color: %1;'>%2</a>")
                             .arg(QDeviceStepLook::kAccent.name(), deviceName().toHtmlEscaped());
    return tr("Please turn off \"Find My\" on %1 to continue.").arg(name);
}

void QFindMyIphoneWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    stepPanel()->setTitleText(titleText());
    // The size is chosen again on every retranslation, so a language switch changes it: 14 when
    // the current language has short texts, otherwise 13.
    const int fontSize = stepFontSize();
    for (QOperateWgt* step : steps())
        step->setTitleFontSize(fontSize);
    const QString texts[] = {
        tr("1. Go to Settings and tap your Apple ID name."),
        tr("2. Tap \"Find My\"."),
        tr("3. Tap \"Find My iPhone/iPad\"."),
        tr("4. Turn off \"Find My iPhone/iPad\"."),
    };
    // Loops to steps().size(); the four pictures give four steps, matching the four texts.
    for (int i = 0; i < steps().size(); ++i)
        steps().at(i)->setDlgTitle(texts[i]);
    // The note mark and the text are joined by a space into one rich-text label.
    m_note->setText(QStringLiteral("%1 %2").arg(
        noteMark(),
        tr("If it doesn't work, ensure that the device's network is normal, then disable Find My or restart the "
           "device.")));
    m_note->adjustSize();
    resetControlLocation();
}

void QFindMyIphoneWgt::resetControlLocation()
{
    QDevicePromptWgt::resetControlLocation();
    // Returns early until the constructor has created the note; the base layout above still runs.
    if (!m_note)
        return;
    const QMargins m = stepPanel()->rectAreaMg();
    // A 928-wide panel with a 20-pixel left margin gives (928-1-40-191)/4 = 696/4 = 174 per step.
    const int stepWidth = (stepPanel()->width() - 1 - 2 * m.left() - kStepSpacing) / 4;
    stepPanel()->placeStepsInRow(steps(), m.left() + kFindStepInset, stepWidth, kFindStepGap);
    // The note spans from the left margin to the right margin, and from 78 pixels above the bottom
    // to 3 above it; a page 496 high gives y 418 to 493.
    m_note->setGeometry(QRect(QPoint(m.left(), height() + 2 - m.bottom()), QPoint(width() - m.right(), height() - 3)));
}
