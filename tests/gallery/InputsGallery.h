#pragma once

class QWidget;

// The gallery page of text fields, menus, scroll bars, progress widgets, the
// slider, the range calendar, the scroll area and the video view.
QWidget* createInputsPage();
