#pragma once

class QWidget;

// The gallery page of the item delegates: a table with check boxes,
// thumbnails, in-cell buttons and count tags, a thumbnail grid and a tree.
QWidget* createDelegatesPage();
