#pragma once

#include <QString>

class QWidget;

// The gallery pages of the category views over a small scanned backup:
// "category-photos" (with "-large" and "-small" for the other sizes),
// "category-videos" (real clips), "category-videos-player" (the player opened
// from it; take the picture from the screen), "category-documents" and
// "category-contacts".
QWidget* createCategoryViewPage(const QString& page);
