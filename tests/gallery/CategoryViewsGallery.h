#pragma once

#include <QString>

class QWidget;

// The gallery pages of the category views over a small scanned backup:
// "category-photos" (with "-large" and "-small" for the other sizes),
// "category-videos", "category-documents" and "category-contacts".
QWidget* createCategoryViewPage(const QString& page);
