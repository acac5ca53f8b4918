#pragma once

#include <QStringList>
#include <QtGlobal>

// Keeps every debug, warning and log line written while it lives, and passes
// each on to the handler that was installed before it.
//
// Create it once the test run has started (initTestCase or a test function):
// Qt Test installs its own handler when the run starts.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    OutputCapture* m_outer = nullptr;
};
