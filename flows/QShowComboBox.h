#pragma once

#include "QTKSDComboBox.h"

// A device combo box that shows a text of its owner's choosing ("Source: …",
// "Connect your device") instead of the current item's text.
class QShowComboBox : public QTKSDComboBox
{
    Q_OBJECT

public:
    explicit QShowComboBox(QWidget* parent = nullptr);

    void setShowText(const QString& text) override;
};
