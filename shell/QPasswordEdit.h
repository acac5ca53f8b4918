#pragma once

#include "QTKLineEdit.h"

class QTkCheckBoxEx;

// A password field with an eye box at its right end that shows or hides the text.
class QPasswordEdit : public QTKLineEdit
{
    Q_OBJECT

public:
    explicit QPasswordEdit(QWidget* parent = nullptr);

    QTkCheckBoxEx* eyeBox() const { return m_eye; }
    // Empties the field and overwrites the text it held.
    void wipeText();

public slots:
    // Checked hides the text.
    void onCheckBox(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTkCheckBoxEx* m_eye;
};
