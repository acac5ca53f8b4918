#include "QCheckAllWalk.h"

#include <climits>
#include <utility>

namespace {

// About 15 ms of nodes spread over a heap of gigabytes on a virtual machine,
// where a click that starts the walks of several categories sets a slice of each.
constexpr int kFilesASlice = 16384;

} // namespace

QCheckAllWalk::QCheckAllWalk(std::function<void()> done, QObject* parent)
    : QObject(parent)
    , m_done(std::move(done))
{
}

void QCheckAllWalk::start(QTreeNode* root, bool checked)
{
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
    m_walk.reset();
}

bool QCheckAllWalk::walkSlice() { return m_walk->walkOn(kFilesASlice); }

void QCheckAllWalk::walked()
{
    stop();
    m_done();
}
