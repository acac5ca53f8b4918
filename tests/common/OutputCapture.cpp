/*
 * Nested captures form a stack through g_current: the static handler appends each message to the
 * newest live capture, then passes it on to the handler that capture replaced.
 */
#include "OutputCapture.h"

namespace {

OutputCapture* g_current = nullptr;

} // namespace

OutputCapture::OutputCapture()
    : m_outer(g_current)
{
    g_current = this;
    m_previous = qInstallMessageHandler(capture);
}

OutputCapture::~OutputCapture()
{
    qInstallMessageHandler(m_previous);
    // Hands capture back to the enclosing capture, so captures have to end in the reverse order of
    // their creation.
    g_current = m_outer;
}

void OutputCapture::capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_current->m_lines.append(message);
    if (g_current->m_previous)
        g_current->m_previous(type, context, message);
}
