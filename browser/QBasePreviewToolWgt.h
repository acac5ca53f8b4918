#pragma once

#include "QTKWidget.h"

class QTKCheckBox;
class QTKLineEdit;

// The tool bar across the top of a category view: a check box that ticks
// every item passing the search, and the search box. The views read it
// through the virtuals below and follow its signals.
class QBasePreviewToolWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QBasePreviewToolWgt(QWidget* parent = nullptr);

    virtual void retranslateUi();
    virtual void showCheckBox(bool show);
    void resetControlLocation() override;
    // The search is emptied without a signal and locked until the scan ends.
    virtual void scanningSet();
    virtual void scanFinishedSet();
    virtual void showDataEmptyView(bool empty);
    virtual bool isCheckFilter();

    Qt::CheckState getSearchCheckState() const;
    void setSearchCheckState(Qt::CheckState state);

    QTKCheckBox* searchCheckBox() const { return m_searchCheck; }
    QTKLineEdit* searchEdit() const { return m_searchEdit; }

signals:
    void emitSearchTextChange(QString text);
    void emitSearchClicked(bool checked);

public slots:
    void onClickSearchCheck(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The y that centres a control of that height on the bar's middle line.
    int centredTop(int height) const;
    // The x that lies gap pixels right of the control.
    static int rightOf(const QWidget* control, int gap);

private:
    QTKCheckBox* m_searchCheck;
    QTKLineEdit* m_searchEdit;
};
