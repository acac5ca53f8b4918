#pragma once

class QWidget;

// The gallery page of message boxes: every button style, icon and layout of the
// program's boxes, drawn in the product's look on one sheet.
QWidget* createMessageBoxPage();
