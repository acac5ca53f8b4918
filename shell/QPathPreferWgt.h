#pragma once

#include "QBasePreferWgt.h"

class QLabel;
class QTKBaseButton;
class QTKLineEdit;

// A preference page around one destination folder: a label, the read-only
// path and a button that picks another folder. The picked folder is stored
// on OK only when it differs from the stored one once both are normalised.
class QPathPreferWgt : public QBasePreferWgt
{
    Q_OBJECT

public:
    QString currentPath() const;

    void retranslateUi() override;
    void saveSetting() override;
    void resetDefault() override;
    void resetControlLocation() override;

signals:
    void emitPathChange();

public slots:
    void OnChangePath();

protected:
    // fieldTop: where the path field sits.
    QPathPreferWgt(int fieldTop, QWidget* parent);

    // The stored folder of this page's key; null without a settings object.
    virtual QString* storedPath() const = 0;
    // The folder Reset puts back.
    virtual QString defaultPath() const = 0;
    virtual QString pathLabelText() const = 0;
    // Takes the stored value into the field; the subclass's constructor calls it.
    void showStoredPath();

private:
    void setCurrentPath(QString path);
    void showPathInField();

    int m_fieldTop;
    QTKBaseButton* m_folderButton;
    QTKLineEdit* m_pathField;
    QLabel* m_pathLabel;
    QString m_currentPath;
};
