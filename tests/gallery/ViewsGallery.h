#pragma once

class QWidget;

// The gallery page of the item views: a sortable table under the check header,
// a tree of chats with check boxes and an icon list, in the product's look.
QWidget* createViewsPage();
