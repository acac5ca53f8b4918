/*
 * Shows one of three markers in the same spot: a loading animation while a step runs, a waiting
 * image before it and a finished image after it. The constructor hides all three. showProState
 * then makes exactly the one matching the state visible and runs the animation only while it is
 * shown. resetControlLocation stretches the animation over the whole widget and centres the two
 * images at their own size.
 */
#include "QProgressStateWgt.h"

#include "QTKProjectPath.h"

#include <QLabel>
#include <QMovie>

namespace {

QString transferPicture(const char* name)
{
    // All three markers' pictures come from the Transfer image folder under the project's resource
    // path.
    return QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/") + QLatin1String(name));
}

} // namespace

QProgressStateWgt::QProgressStateWgt(QWidget* parent)
    : QTKWidget(parent),
      m_running(new QLabel(this)),
      m_movie(new QMovie(transferPicture("pro_loading.gif"), QByteArray(), this)),
      m_waiting(new QTKWidget(this)),
      m_finished(new QTKWidget(this))
{
    setBackgrounColor(Qt::transparent);
    m_running->setAlignment(Qt::AlignCenter);
    m_running->setMovie(m_movie);
    m_waiting->setBackgroundImage(transferPicture("pro_wait.png"), false);
    m_finished->setBackgroundImage(transferPicture("pro_finish.png"), false);
    m_running->hide();
    m_waiting->hide();
    m_finished->hide();
    // The movie stays stopped until a running state shows it, so a hidden marker does not animate.
    m_movie->stop();
}

void QProgressStateWgt::showProState(ProState state)
{
    m_state = state;
    m_running->setVisible(state == ProRunning);
    if (state == ProRunning)
        m_movie->start();
    else
        m_movie->stop();
    m_finished->setVisible(state == ProFinished);
    m_waiting->setVisible(state == ProWaiting);
}

void QProgressStateWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // The label fills the widget and its centre alignment keeps the animation in the middle at any
    // size.
    m_running->setGeometry(rect());
    // Each image keeps its own size and is centred; a widget smaller than the image gives negative
    // offsets, which crop it equally on both sides.
    m_waiting->move((width() - m_waiting->width()) / 2, (height() - m_waiting->height()) / 2);
    m_finished->move((width() - m_finished->width()) / 2, (height() - m_finished->height()) / 2);
}
