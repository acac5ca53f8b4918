/*
 * Builds the player's bottom bar and keeps its widgets in step with playback. Position, time and
 * volume come in through the set slots, and user actions go out as the base class's signals. Init
 * creates each child once, except the volume pop-up: onBtnVolume recreates it on every opening and
 * moves the single volume slider into it. Wheel and arrow-key input on the pop-up and slider
 * reaches stepVolume through the event filter, which moves the slider and emits the volume as a
 * drag would. resetControlLocation lays the children out on every show and resize.
 */
#include "QPlayerCtrlWgt.h"

#include "QDownWgt.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKBaseSlider.h"
#include "QTKProjectPath.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace {
// kEdge is the margin at both ends of the bar, and kGap is the space between neighbouring
// controls.
constexpr int kEdge = 20;
constexpr int kGap = 16;
// Shares of the volume range: one notch of a mouse wheel, one arrow key on the volume slider.
constexpr double kWheelVolumeStep = 0.05;
constexpr double kKeyVolumeStep = 0.01;
constexpr double kWheelNotch = 120.0;

QString playerImage(const QString& name)
{
    return QTKProjectPath::getResourcePath("/image/Player/" + name);
}

// "h:mm:ss" of microseconds, hours not wrapped at a day.
QString clockText(quint64 microseconds)
{
    // Counts whole seconds, truncated: 3725500000 µs is 3725 s and shows as 01:02:05. Hours keep
    // growing past two digits.
    const quint64 seconds = quint64(microseconds / 1000.0) / 1000;
    const auto two = [](quint64 value) { return QString("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString("%1:%2:%3").arg(two(seconds / 3600), two(seconds / 60 % 60), two(seconds % 60));
}

int centredTop(const QWidget* item, int barHeight)
{
    // The top offset that centres item vertically, for example (50 - 28) / 2 = 11.
    return (barHeight - item->height()) / 2;
}
} // namespace

QPlayerCtrlWgt::QPlayerCtrlWgt(QWidget* parent)
    : QBasePlayControl(parent)
{
    Init();
}

void QPlayerCtrlWgt::Init()
{
    // Every button, the frame-step pair included, is a child of the bar and is freed with it.
    for (QTKBaseButton** button : {&m_play, &m_pause, &m_next, &m_previous, &m_fullScreen, &m_restore, &m_volume,
                                   &m_nextFrame, &m_previousFrame})
        *button = new QTKBaseButton(this);
    m_time = new QLabel(this);
    m_volumePopup = createVolumePopup();

    m_progress = new QTKBaseSlider(this);
    m_progress->setBottomImage(playerImage("slider_bottom.png"));
    m_progress->setTopImage(playerImage("slider_top.png"));
    m_progress->setBtnImage(playerImage("slider_btn.png"));
    m_progress->setValue(0.0);
    m_progress->setEnabledPull(true);
    m_progress->setFormat(QString());
    connect(m_progress, &QTKBaseSlider::sendProgressValue, this, &QBasePlayControl::emitProgressChange);
    connect(m_progress, &QTKBaseSlider::sendPressEvent, this, &QPlayerCtrlWgt::sliderSendPressEvent);
    connect(m_progress, &QTKBaseSlider::sendReleseEvent, this, &QPlayerCtrlWgt::sliderSendReleseEvent);

    m_volumeSlider = new QTKBaseSlider(m_volumePopup);
    m_volumeSlider->setProgressPolicy(QTKBaseProgress::VerticalBar);
    m_volumeSlider->setBottomImage(playerImage("slider_bottom_v.png"));
    m_volumeSlider->setTopImage(playerImage("slider_top_v.png"));
    m_volumeSlider->setBtnImage(playerImage("slider_btn_v.png"));
    // The slider fills the pop-up's width, sits 18 px down and is 32 px shorter than the pop-up.
    m_volumeSlider->setGeometry(0, 18, m_volumePopup->width(), m_volumePopup->height() - 32);
    // Slider values run from 0 to 100, while the volume code works in fractions of that span.
    m_volumeSlider->setRange(0.0, 100.0);
    m_volumeSlider->setValue(100.0);
    m_volumeSlider->setEnabledPull(true);
    m_volumeSlider->setFormat(QString());
    connect(m_volumeSlider, &QTKBaseSlider::sendProgressValue, this, &QPlayerCtrlWgt::OnVolumeChange);
    setVolumeToolTip(100);

    const QList<QPair<QTKBaseButton*, QString>> images = {
        {m_play, "btn_play.png"},       {m_next, "btn_next.png"},   {m_fullScreen, "btn_max.png"},
        {m_restore, "btn_normal.png"}, {m_previous, "btn_pre.png"}, {m_pause, "btn_pause.png"},
        {m_volume, "btn_volume.png"}};
    for (const auto& image : images)
        image.first->setButtonImage(playerImage(image.second), true);
    // The frame-step buttons are connected below but stay hidden.
    m_nextFrame->hide();
    m_previousFrame->hide();
    // Keys belong to the window: Space plays or pauses whichever control was
    // clicked last, and no hidden or greyed button keeps them.
    for (QWidget* item : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
                          static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_previous),
                          static_cast<QWidget*>(m_fullScreen), static_cast<QWidget*>(m_restore),
                          static_cast<QWidget*>(m_volume), static_cast<QWidget*>(m_nextFrame),
                          static_cast<QWidget*>(m_previousFrame), static_cast<QWidget*>(m_progress)})
        item->setFocusPolicy(Qt::NoFocus);
    // createVolumePopup installs the same filter on each pop-up, so eventFilter sees wheel and key
    // events on both.
    m_volumeSlider->installEventFilter(this);

    QInitCtrlStyle::InitLabel(m_time, 13, false);
    m_time->setText("00:00:00/00:00:00");
    m_time->adjustSize();

    // The bar starts paused and windowed: the play and full-screen buttons are visible, and pause
    // and restore are hidden.
    showPlayOrPause(false);
    showFullScreen(true);
    retranslateUi();

    connect(m_play, &QTKBaseButton::clicked, this, &QBasePlayControl::emitPlay);
    connect(m_pause, &QTKBaseButton::clicked, this, &QBasePlayControl::emitPause);
    connect(m_next, &QTKBaseButton::clicked, this, &QPlayerCtrlWgt::emitBtnNextClicked);
    connect(m_previous, &QTKBaseButton::clicked, this, &QPlayerCtrlWgt::emitBtnPreClicked);
    connect(m_volume, &QTKBaseButton::clicked, this, &QPlayerCtrlWgt::onBtnVolume);
    connect(m_fullScreen, &QTKBaseButton::clicked, this, &QBasePlayControl::emitFullScreen);
    connect(m_restore, &QTKBaseButton::clicked, this, &QBasePlayControl::emitExitFullScreen);
    connect(m_nextFrame, &QTKBaseButton::clicked, this, &QBasePlayControl::emitFrameStepUp);
    connect(m_previousFrame, &QTKBaseButton::clicked, this, &QBasePlayControl::emitFrameStepDown);
    setMouseTracking(true);
}

QDownWgt* QPlayerCtrlWgt::createVolumePopup()
{
    auto* popup = new QDownWgt(this);
    // Each new pop-up connects its focus-out to resetVolumeDlg, which records whether the cursor
    // was on the volume button when focus left.
    popup->installEventFilter(this);
    connect(popup, &QDownWgt::emitFocusOut, this, &QPlayerCtrlWgt::resetVolumeDlg);
    popup->setBackgroundImage(playerImage("slider_bg.png"), true);
    // Pinned to its size at creation, which Init used to size the slider.
    popup->setFixedSize(popup->size());
    popup->hide();
    return popup;
}

void QPlayerCtrlWgt::retranslateUi()
{
    const QList<QPair<QTKBaseButton*, QString>> tips = {
        {m_play, tr("Play")},         {m_pause, tr("Pause")},           {m_next, tr("Next")},
        {m_previous, tr("Previous")}, {m_restore, tr("Restore")},       {m_fullScreen, tr("Full screen")},
        {m_previousFrame, tr("Previous Frame")}, {m_nextFrame, tr("Next Frame")}};
    for (const auto& tip : tips)
        tip.first->setToolTip(tip.second);
    // The volume tip follows the slider's current share, so 0.4 shows as 40.
    setVolumeToolTip(int(m_volumeSlider->percentValue() * 100));
}

void QPlayerCtrlWgt::setVolumeToolTip(int percent)
{
    m_volume->setToolTip(QString("%1 %2").arg(tr("Volume:")).arg(percent));
}

void QPlayerCtrlWgt::setPlaybackEnabled(bool enabled)
{
    for (QWidget* item : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
                          static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_volume)})
        item->setEnabled(enabled);
    // Hidden is what showPlayOrPause set; visible also needs a window already shown.
    if (enabled)
        showPlayOrPause(!m_pause->isHidden());
}

void QPlayerCtrlWgt::wheelVolume(QWheelEvent* event)
{
    event->accept();
    // One 120-unit notch is 0.05 of the range. The event is accepted even when volume is disabled,
    // so it goes no further.
    if (m_volume->isEnabled())
        stepVolume(kWheelVolumeStep * event->angleDelta().y() / kWheelNotch);
}

void QPlayerCtrlWgt::stepVolume(double step)
{
    const double now = m_volumeSlider->percentValue();
    // The share is clamped to 0..1, and at a limit nothing moves and no signal is sent. From 0.98,
    // one notch up gives 1.0 and slider value 100, and OnVolumeChange emits 200.
    const double fraction = qBound(0.0, now + step, 1.0);
    if (qAbs(fraction - now) < 1e-6)
        return;
    m_volumeSlider->setValue(m_volumeSlider->minimum() + fraction * (m_volumeSlider->maximum() - m_volumeSlider->minimum()));
    OnVolumeChange(fraction);
}

void QPlayerCtrlWgt::showPlayOrPause(bool playing)
{
    // Each of play and pause is enabled exactly when shown, which setPlaybackEnabled relies on to
    // disable the hidden one again.
    m_play->setVisible(!playing);
    m_play->setEnabled(!playing);
    m_pause->setVisible(playing);
    m_pause->setEnabled(playing);
}

void QPlayerCtrlWgt::setPlayProSlider(double percent)
{
    m_progress->setValue(percent);
}

void QPlayerCtrlWgt::setPlayLabelTime(quint64 current, quint64 total)
{
    // A zero total forces the current time to zero, and current is never shown above total.
    current = total == 0 ? 0 : qMin(current, total);
    m_time->setText(QString("%1 / %2").arg(clockText(current), clockText(total)));
    m_time->adjustSize();
}

void QPlayerCtrlWgt::setPlayVolumeSlider(uint volume)
{
    m_volumeSlider->setValue(double(volume));
    // With the 0..100 range from Init, volume 40 gives a share of 0.4 for the icon.
    ChangeBtnVolImage(m_volumeSlider->value() / (m_volumeSlider->maximum() - m_volumeSlider->minimum()));
}

void QPlayerCtrlWgt::showFullScreen(bool show)
{
    m_fullScreen->setVisible(show);
    m_restore->setVisible(!show);
}

void QPlayerCtrlWgt::setPlayNextEnable(bool enable)
{
    m_next->setEnabled(enable);
}

void QPlayerCtrlWgt::setPlayPreviousEnable(bool enable)
{
    m_previous->setEnabled(enable);
}

void QPlayerCtrlWgt::OnVolumeSliderChange(double value)
{
    // Scales a share to 0..100, while OnVolumeChange scales it to 0..200.
    emit emitVolumeChange(quint32(100 * value));
}

void QPlayerCtrlWgt::OnRenderVolumeChange(double value)
{
    emit emitRendererVolumeChange(quint32(100 * value));
}

void QPlayerCtrlWgt::OnVolumeChange(double fraction)
{
    setVolumeToolTip(int(100 * fraction));
    ChangeBtnVolImage(fraction);
    // The tooltip shows the share as 0..100 but the emitted volume is 0..200: 0.5 shows 50 and
    // emits 100.
    emit emitVolumeChange(quint32(200 * fraction));
}

void QPlayerCtrlWgt::ChangeBtnVolImage(double fraction)
{
    // At or below 0.001 the button shows the mute image. The numeric tip appears only while focus
    // is inside the pop-up.
    m_muteImage = fraction <= 0.001;
    m_volume->setButtonImage(playerImage(m_muteImage ? "btn_mute.png" : "btn_volume.png"), true);
    m_volume->update();
    if (m_volumePopup->hasFocus() || m_volumePopup->isAncestorOf(QApplication::focusWidget()))
        QToolTip::showText(QCursor::pos(), QString::number(int(fraction * 100)), this);
}

void QPlayerCtrlWgt::sliderSendPressEvent(QMouseEvent*)
{
    emit emitBeginSeekAsync();
}

void QPlayerCtrlWgt::sliderSendReleseEvent(QMouseEvent*)
{
    emit emitEndSeekAsync();
}

void QPlayerCtrlWgt::onBtnVolume()
{
    // The click that took the focus from the open pop-up only closes it.
    if (m_volumePopup->isPopupDlg()) {
        m_volumePopup->setIsPopupDlg(false);
        return;
    }
    // The slider is taken out before the old pop-up is deleted, because deleting a parent deletes
    // its children. The fresh pop-up then gets it back.
    m_volumeSlider->setParent(nullptr);
    delete m_volumePopup;
    m_volumePopup = createVolumePopup();
    m_volumeSlider->setParent(m_volumePopup);
    m_volumeSlider->show();

    const QRect button = m_volume->geometry();
    // The pop-up is centred horizontally over the button, one pixel above its top, in global
    // coordinates.
    const QPoint place = mapToGlobal(
        QPoint(button.x() + (button.width() - m_volumePopup->width()) / 2, button.top() - m_volumePopup->height() - 1));
    // It stays on top only while the full-screen button is hidden, that is, in full screen.
    m_volumePopup->setWindowFlag(Qt::WindowStaysOnTopHint, m_fullScreen->isHidden());
    // The mark stays true while the pop-up is open. On focus-out, resetVolumeDlg keeps it only if
    // the cursor is over the volume button.
    m_volumePopup->setIsPopupDlg(true);
    m_volumePopup->move(place);
    m_volumePopup->show();
    m_volumePopup->activateWindow();
    m_volumePopup->setFocus();
}

void QPlayerCtrlWgt::resetVolumeDlg()
{
    const QRect button(m_volume->mapToGlobal(QPoint(0, 0)), m_volume->size());
    m_volumePopup->setIsPopupDlg(button.contains(QCursor::pos()));
}

void QPlayerCtrlWgt::resetControlLocation()
{
    // The left side holds play/pause, previous and next, and the right side holds
    // full-screen/restore, volume and time. The progress slider fills the room between next and
    // time.
    const int W = width();
    const int H = height();
    m_play->move(kEdge, centredTop(m_play, H));
    m_pause->move(kEdge, centredTop(m_pause, H));
    m_previous->move(m_play->geometry().right() + 1 + kGap, centredTop(m_previous, H));
    m_next->move(m_previous->geometry().right() + 1 + kGap, centredTop(m_next, H));
    m_fullScreen->move(W - m_fullScreen->width() - kEdge, centredTop(m_fullScreen, H));
    m_restore->move(W - m_restore->width() - kEdge, centredTop(m_restore, H));
    m_volume->move(m_fullScreen->x() - kGap - m_volume->width(), centredTop(m_volume, H));
    m_time->adjustSize();
    m_time->move(m_volume->x() - kGap - m_time->width(), centredTop(m_time, H));
    const int centre = m_next->geometry().center().y();
    const int left = m_next->geometry().right() + 1 + kGap;
    // The slider is 28 px tall and centred on the middle of next. Its width never drops below zero
    // when the bar is narrow.
    m_progress->setGeometry(left, centre - 14, qMax(0, m_time->x() - kGap - left), 28);
}

bool QPlayerCtrlWgt::eventFilter(QObject* watched, QEvent* event)
{
    // Only the volume slider and the pop-up are handled here, and everything else goes to the base
    // filter.
    if (watched != m_volumeSlider && watched != m_volumePopup)
        return QBasePlayControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        wheelVolume(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && watched == m_volumePopup) {
            // Closed by the key, not by a click on the volume button: the next click opens it again.
            m_volumePopup->setIsPopupDlg(false);
            m_volumePopup->hide();
            return true;
        }
        // The slider's own keys would move the knob and leave the volume as it was.
        if (watched == m_volumeSlider && (key == Qt::Key_Up || key == Qt::Key_Right)) {
            stepVolume(kKeyVolumeStep);
            return true;
        }
        if (watched == m_volumeSlider && (key == Qt::Key_Down || key == Qt::Key_Left)) {
            stepVolume(-kKeyVolumeStep);
            return true;
        }
        // Other keys pass on to the watched widget.
        return false;
    }
    default:
        return false;
    }
}

void QPlayerCtrlWgt::wheelEvent(QWheelEvent* event)
{
    // Over the volume button the wheel turns the volume; over the rest of the bar it does nothing.
    if (childAt(event->position().toPoint()) == m_volume)
        wheelVolume(event);
    else
        event->accept();
}

void QPlayerCtrlWgt::mouseMoveEvent(QMouseEvent* event)
{
    // Ignored, so mouse moves reach the parent widget.
    event->ignore();
}

void QPlayerCtrlWgt::paintEvent(QPaintEvent* event)
{
    QBasePlayControl::paintEvent(event);
    QPainter painter(this);
    // Fills over what the base painted, and the child controls are drawn above it.
    painter.fillRect(rect(), m_background);
}

void QPlayerCtrlWgt::resizeEvent(QResizeEvent* event)
{
    QBasePlayControl::resizeEvent(event);
    // The layout depends on the current width and height, so it is redone on every resize and
    // show.
    resetControlLocation();
}

void QPlayerCtrlWgt::showEvent(QShowEvent* event)
{
    QBasePlayControl::showEvent(event);
    resetControlLocation();
}
