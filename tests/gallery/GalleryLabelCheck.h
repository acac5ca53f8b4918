#pragma once

#include <QStringList>

class QWidget;

// The property of a combo box that a page shows cut on purpose.
constexpr char kShowsCutText[] = "galleryShowsCutText";

// The labels of a shown window, and of the windows it opened, whose text does
// not fit where it is drawn: wider or taller than the label, cut by a parent,
// or shortened with "…" and no tool tip with the whole text; and the combo
// boxes whose shown text is wider than where it is drawn (but those with
// kShowsCutText). One line each.
QStringList cutLabels(QWidget& window);
