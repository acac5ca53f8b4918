#pragma once

#include <QString>
#include <QStringList>

// Checks that a secret stays out of what the program writes, and that folders
// holding chats are the user's alone.

// Where the secret shows: "the debug output", "the log messages", and the path
// of each of the files that holds it; empty when it shows nowhere. Files that
// cannot be read are not counted.
QStringList placesHoldingSecret(const QString& secret, const QStringList& output, const QStringList& logMessages,
                                const QStringList& files);

// Every file below the folder, hidden ones included.
QStringList filesBelow(const QString& folder);

// The file can be read and holds something.
bool hasReadableContent(const QString& path);

// A real folder (no link) that neither the group nor others may read, write or enter.
bool isPrivateFolder(const QString& folder);
