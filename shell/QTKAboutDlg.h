#pragma once

#include "QTKStandardDialog.h"

#include <QPixmap>
#include <QRect>

class QLabel;

// The About dialog: the product's icon, name and version, and a link to the
// maker's home page (the "home" redirect address, whatever the anchor says).
class QTKAboutDlg : public QTKStandardDialog
{
    Q_OBJECT

public:
    // 0: "Visit:" and the home address; 1: one sentence naming the maker.
    enum VisitMode { VisitAddress = 0, VisitSentence = 1 };
    // 0: a fixed 400 x 240 card; 1: sized to its texts around a 60-pixel icon.
    enum ShowStyle { StyleFixed = 0, StyleFitted = 1 };

    explicit QTKAboutDlg(QWidget* parent = nullptr);

    void setShowVisitMode(VisitMode mode);
    void setShowStyle(ShowStyle style);

    void resetControlLocation() override;

public slots:
    void OnClickHome(const QString& link);

protected:
    virtual void Init();
    virtual void InitCtrl();
    virtual void refreshVisitMode();
    virtual void refreshShowStyle();
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_nameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_linkLabel = nullptr;
    QLabel* m_visitLabel = nullptr;
    QPixmap m_icon;
    QString m_homeAddress;
    QString m_companyName;
    VisitMode m_visitMode = VisitAddress;
    ShowStyle m_showStyle = StyleFixed;
    QRect m_iconRect;
};
