/*
 * Hosts a stream play widget above a fixed-height control bar, in a frameless dialog with a title
 * and a close button. InitPlayer wires the bar to the play widget and connects its next, previous
 * and full-screen signals to the dialog. resetControlLocation places both widgets and shortens the
 * file name to fit the width. Space toggles play and pause, any wheel turn changes the volume, and
 * hiding the dialog stops playback.
 */
#include "QPlayerDialog.h"

#include "MMLog.h"
#include "QBaseAudioDataWidget.h"
#include "QPlayerCtrlWgt.h"
#include "QStreamPlayWidget.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {
constexpr int kTitleHeight = 22;
constexpr int kBarHeight = 50;
constexpr int kTitleRoom = 120;
const QColor kWhite(255, 255, 255, 255);

// Drawing settings for the play widget's audio level display, applied only when that widget
// exists.
TK_MEDIA_COM::AudioDataAttribute voiceWave()
{
    TK_MEDIA_COM::AudioDataAttribute a;
    a.barWidth = 5;
    a.heightScale = 1;
    a.barSpacing = 12;
    a.cornerRadius = -1.0;
    a.barColor = Qt::white;
    a.peakColor = Qt::white;
    a.drawStyle = TK_MEDIA_COM::DrawVolumeWave;
    a.waveHeight = 120;
    a.waveLogBase = 3;
    a.waveEdgeColor = QColor(0, 0, 255);
    a.waveCentreColor = QColor(177, 251, 255);
    return a;
}
} // namespace

QPlayerDialog::QPlayerDialog(QWidget* parent)
    : QTKStandardDialog(parent)
{
    setTitleRect(QRect(0, 0, 0, kTitleHeight));
    setAlignment(Qt::AlignCenter);
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/Player/play_bg.png"), true);
    addCloseBtn(QTKProjectPath::getResourcePath("/image/btn_close.png"), true);
    setTransDlg(false);
    setMouseTracking(true);
    setMinimumSize(650, 430);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFocusPolicy(Qt::StrongFocus);
    setVideoPlayerFrameMode(true);
    setBottomLineColor(kWhite);
    InitPlayer();
    // Set after InitPlayer, which creates m_playWidget.
    m_playWidget->setResizeShowFrame(true);
}

QPlayerDialog::~QPlayerDialog()
{
    // The bar first: the play widget must not push into a bar being destroyed.
    m_playWidget->setPlayControlWgt(nullptr);
    // Both are deleted explicitly here rather than left to the dialog's QObject cleanup, so that
    // this order holds.
    delete m_controlBar;
    delete m_playWidget;
}

void QPlayerDialog::InitPlayer()
{
    m_playWidget = new QStreamPlayWidget(this);
    m_controlBar = new QPlayerCtrlWgt(this);
    m_playWidget->setMouseTracking(true);
    m_controlBar->setMouseTracking(true);
    m_controlBar->setBackgroundColor(kWhite);
    m_playWidget->setPlayControlWgt(m_controlBar);
    m_playWidget->setPlayWgtMargin(QMargins(0, 0, 0, 0));
    m_playWidget->setBackgrounColor(QColor(40, 40, 40));
    // The level widget may be absent. When present, it is made to receive mouse events and track
    // the mouse like the rest.
    if (QBaseAudioDataWidget* levels = m_playWidget->AudioDataWidget()) {
        levels->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        levels->setMouseTracking(true);
        levels->setAudioDataAttribute(voiceWave());
    }
    // Only the height matters here, because resetControlLocation sets the bar's full geometry.
    m_controlBar->resize(m_controlBar->width(), kBarHeight);
    connect(m_controlBar, &QPlayerCtrlWgt::emitBtnNextClicked, this, &QPlayerDialog::emitBtnNextClicked);
    connect(m_controlBar, &QPlayerCtrlWgt::emitBtnPreClicked, this, &QPlayerDialog::emitBtnPreClicked);
    connect(m_controlBar, &QBasePlayControl::emitFullScreen, this, &QPlayerDialog::OnScreenFull);
    connect(m_controlBar, &QBasePlayControl::emitExitFullScreen, this, &QPlayerDialog::OnScreenExitFull);
    closeButton()->setObjectName("btnClose");
    // Space on a focused close button would close the window instead of pausing.
    closeButton()->setFocusPolicy(Qt::NoFocus);
    connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::close);
}

void QPlayerDialog::setPlayFileName(QString name)
{
    // name is a copy, so replacing newlines keeps the title on one line without touching the
    // caller's string.
    m_fileName = name.replace("\n", " ");
    setDlgTitle(shownTitle());
}

QString QPlayerDialog::shownTitle() const
{
    // The title gets the dialog width less 120 px, so a 650 px dialog leaves 530 px. Longer names
    // are cut with an ellipsis at the right.
    const int room = width() - kTitleRoom;
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(m_fileName) <= room)
        return m_fileName;
    return metrics.elidedText(m_fileName, Qt::ElideRight, room);
}

void QPlayerDialog::setPlayStream(void* stream)
{
    if (!m_playWidget)
        return;
    const bool opened = m_playWidget->setPlayStream(stream, 0, 0);
    if (!opened)
        MMLog("[UI] Player: %s", stream ? "the codec cannot open the stream" : "no stream to play");
    m_playWidget->OnPlay();
    // Nothing to play: the controls stay greyed rather than act on nothing.
    m_controlBar->setPlaybackEnabled(opened);
}

void QPlayerDialog::OnStopPlay()
{
    m_playWidget->OnStop();
}

void QPlayerDialog::OnScreenFull()
{
    showFullScreen();
    m_controlBar->showFullScreen(false);
    // Shortens the stored name again to fit the new window width.
    setPlayFileName(m_fileName);
}

void QPlayerDialog::OnScreenExitFull()
{
    showNormal();
    m_controlBar->showFullScreen(true);
    setPlayFileName(m_fileName);
}

void QPlayerDialog::setPlayNextEnable(bool enable)
{
    m_controlBar->setPlayNextEnable(enable);
}

void QPlayerDialog::setPlayPreviousEnable(bool enable)
{
    m_controlBar->setPlayPreviousEnable(enable);
}

void QPlayerDialog::retranslateUi()
{
    m_controlBar->retranslateUi();
}

void QPlayerDialog::keyPressEvent(QKeyEvent* event)
{
    // Every other key stays here, so Escape does not close the window.
    if (event->key() != Qt::Key_Space)
        return;
    // Space toggles by the play widget's own state, not by the bar's buttons.
    if (m_playWidget->isPlaying())
        m_playWidget->OnPause();
    else
        m_playWidget->OnPlay();
}

void QPlayerDialog::hideEvent(QHideEvent* event)
{
    QTKStandardDialog::hideEvent(event);
    // Hiding, closing included, stops playback.
    m_playWidget->OnStop();
}

void QPlayerDialog::wheelEvent(QWheelEvent* event)
{
    // Any wheel turn over the dialog goes to the volume, and wheelVolume accepts the event.
    m_controlBar->wheelVolume(event);
}

void QPlayerDialog::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    // Does nothing until InitPlayer has created both widgets.
    if (!m_playWidget || !m_controlBar)
        return;
    const QRect valid = getValidRect();
    // The play widget spans the valid area 1 px in from each side, from below the 22 px title to
    // 50 px above the bottom. The bar takes the dialog's last 50 rows.
    m_playWidget->setGeometry(QRect(QPoint(valid.left() + 1, valid.top() + kTitleHeight),
                                    QPoint(valid.right() - 1, valid.bottom() - kBarHeight)));
    m_controlBar->setGeometry(QRect(QPoint(valid.left() + 1, height() - kBarHeight),
                                    QPoint(valid.right() - 1, height() - 1)));
    setDlgTitle(shownTitle());
}
