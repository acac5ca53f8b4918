#pragma once

#include <QString>

class QWidget;

// The gallery pages of the message viewer over a small scanned backup:
// "viewer" shows a group chat, "viewer-search" a search result,
// "viewer-starred" the starred messages and "viewer-empty" a search that
// finds nothing.
QWidget* createMessageViewerPage(const QString& page);
