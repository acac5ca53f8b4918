/*
 * Sends every Qt debug, info, warning, critical and fatal message into MMLog with a "[Qt] kind:"
 * prefix once install has run; a fatal one is also printed to the terminal.
 */
#include "QLogMessageHandler.h"

#include "MMLog.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

const char* kindOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    // A type value outside the five known kinds.
    return "message";
}

void writeToLog(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    // MMLog's %s needs bytes, so the text is encoded as UTF-8 first.
    const QByteArray text = message.toUtf8();
    MMLog("[Qt] %s: %s", kindOf(type), text.constData());
    // The program ends after a fatal message: the terminal is told why.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.constData());
}

} // namespace

void QLogMessageHandler::install()
{
    // Replaces whatever handler was installed before.
    qInstallMessageHandler(&writeToLog);
}
