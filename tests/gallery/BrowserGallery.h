#pragma once

class QString;
class QWidget;

// The gallery pages of the backup browser's tool bars: "toolbars" (the search,
// account and chat bars with the calendar open), "mediabar-sort" and
// "mediabar-size" (the media bar with a menu open). Null for another name.
QWidget* createBrowserPage(const QString& name);
