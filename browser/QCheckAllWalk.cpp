#include "QCheckAllWalk.h"

#include <QCoreApplication>
#include <QEvent>

#include <climits>
#include <utility>

namespace {

// About 10 ms of nodes spread over a heap of gigabytes.
constexpr int kFilesASlice = 65536;

bool mayChangeACheck(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

QCheckAllWalk::QCheckAllWalk(std::function<void(bool checked)> done, QObject* parent)
    : QObject(parent)
    , m_done(std::move(done))
{
}

void QCheckAllWalk::start(QTreeNode* root, bool checked)
{
    if (!m_walk)
        QCoreApplication::instance()->installEventFilter(this);
    m_walk = std::make_unique<QTreeNode::CheckWalk>(root, checked);
    if (m_walk->walkOn(kFilesASlice))
        stop();
    else
        m_slices.startLater();
}

void QCheckAllWalk::finish()
{
    if (!m_walk)
        return;
    m_walk->walkOn(INT_MAX);
    m_slices.stop();
    walked();
}

void QCheckAllWalk::stop()
{
    m_slices.stop();
    if (m_walk)
        QCoreApplication::instance()->removeEventFilter(this);
    m_walk.reset();
}

bool QCheckAllWalk::eventFilter(QObject* watched, QEvent* event)
{
    if (m_walk && mayChangeACheck(*event))
        finish();
    return QObject::eventFilter(watched, event);
}

bool QCheckAllWalk::walkSlice() { return m_walk->walkOn(kFilesASlice); }

void QCheckAllWalk::walked()
{
    const bool checked = m_walk->checked();
    stop();
    m_done(checked);
}
