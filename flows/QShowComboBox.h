#pragma once

#include "QTKSDComboBox.h"

// A device combo box that shows a text of its owner's choosing ("Source: …",
// "Connect your device") instead of the current item's text. The text is drawn
// in the largest font size from kLargestFont down to kSmallestFont that fits;
// cut with "…" only below that, where its tool tip reads it whole.
class QShowComboBox : public QTKSDComboBox
{
    Q_OBJECT

public:
    static constexpr int kLargestFont = 15;
    static constexpr int kSmallestFont = 12;

    explicit QShowComboBox(QWidget* parent = nullptr);

    void setShowText(const QString& text) override;
    void setBold(bool bold);
    // The width the text is drawn in.
    int textRoom() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    bool m_bold = true;
};
