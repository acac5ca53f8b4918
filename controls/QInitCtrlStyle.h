#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QFontMetrics;

// The product's look on top of the control library: every page calls these on
// its freshly made controls. Each takes the control as an untyped pointer (the
// style registry's function form), treats it as the control its comment names
// and does nothing for a null pointer.
class QInitCtrlStyle
{
public:
    QInitCtrlStyle() = delete;

    // Stores the project palette in the style registry and registers the styles
    // that the library applies by control type and tag. Runs once at start-up.
    static void InitProjectStyle();

    // Any QWidget.
    static void InitFont(void* widget, int pixelSize, bool bold);
    static void InitPalette(void* widget, QColor color, QPalette::ColorRole role);

    // QLabel.
    static void InitLabel(void* label, int pixelSize, bool bold);
    static void setLabMaxWidthText(void* label, const QString& text, int maxWidth, Qt::TextElideMode mode);

    // The text with line breaks put in at blanks so that each line fits the width.
    static QString getWarpText(const QString& text, int width, const QFontMetrics& metrics);

    // QTKDialog.
    static void InitDlg(void* dialog);
    static void InitBg(void* dialog);
    static void InitBg2(void* dialog);

    // QTKBaseButton.
    static void InitDarkButton(void* button);
    static void InitLightButton(void* button);
    static void InitButtonWidth(void* button, QString text, int minWidth, int margin);

    // QTKCheckBox.
    static void InitCheckBox(void* checkBox);
    static void InitCheckBox2(void* checkBox);

    // QTKLineEdit.
    static void InitLineEdit(void* lineEdit);
    // A read-only field's path, shortened in the middle to the room between the
    // field's text margins (its start and last folders tell paths apart), the
    // whole path as tool tip. Call it again when the field's width or font changes.
    static void setLineEditPathText(void* lineEdit, const QString& path);

    // QTKSDComboBox: the field picture with its arrow button, width x height.
    static void InitSDTKCombox(void* comboBox, int width, int height);

    // QTKMenu.
    static void InitTkMenu(void* menu);

    // QTKScrollBar: the handle colour on the background colour, width pixels thick.
    static void InitTkScrollBar(void* scrollBar, int width);
    static void InitTkScrollBar(void* scrollBar, QColor handle, QColor background, int width);

    // Item views, defined with them in views/.
    // QTKTableView.
    static void InitTkTableView(void* tableView);
    // QCheckHeaderView, height pixels high.
    static void InitHorizontalHeader(void* header, int height);
    // QTKBaseSortModel: white rows with a light blue hover, or light blue
    // and white stripes without a hover colour.
    static void InitTkSortModel(void* sortModel);
    static void InitTkSortModel2(void* sortModel);
    // The QTKViewModelDrawAttribute part of a model (cast to it before the void*).
    static void InitViewModelFont(void* drawAttribute);
    // QTKBaseStyleDelegate (defined with the item views): the product's check
    // boxes and selection colours; rounded gives the rows rounded ends.
    static void InitTkStyleDelegate(void* delegate, bool rounded);

    // QProgressIndicator: the arc on a light blue ring, or on a white one.
    static void InitTKIndicator(void* indicator);
    static void InitTKIndicator2(void* indicator);
};
