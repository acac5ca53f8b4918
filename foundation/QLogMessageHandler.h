#pragma once

// Sends Qt's messages (qDebug, qInfo, qWarning, qCritical) to the program's log
// and nowhere else: a user who starts the program from a terminal sees none of
// them. Before the log is open, and while it is switched off, they are dropped.
class QLogMessageHandler
{
public:
    static void install();
};
