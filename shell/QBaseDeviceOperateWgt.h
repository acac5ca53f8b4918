#pragma once

#include "QTKWidget.h"

class QLabel;
class QOperateWgt;

// Three steps side by side under a title on a rounded light panel, with
// connectors between them; marks the current step and counts down on it.
class QBaseDeviceOperateWgt : public QTKWidget
{
    Q_OBJECT

public:
    // The device prompts a panel can explain.
    enum DeviceOperateType {
        OperateTrustComputer,
        OperateFindMyOff,
        OperateUnrecognizedDevice,
        OperateFullDiskAccess,
    };
    Q_ENUM(DeviceOperateType)

    explicit QBaseDeviceOperateWgt(QWidget* parent = nullptr);

    // A page that explains more than one prompt switches its steps here; the panel itself shows one.
    virtual void setShowDeviceOperate(QBaseDeviceOperateWgt::DeviceOperateType type);
    virtual void retranslateUi();
    virtual void setShowOperateStep(bool show);
    virtual bool getIsShowOPerateStep() const;
    void resetControlLocation() override;

    void setTitle(const QString& title);
    // index 0, 1, 2 address steps 1, 2, 3; any other index does nothing.
    void setStep(const QString& text, const QString& image, int index);
    // Step n for n = 1, 2 or 3; null otherwise.
    QOperateWgt* stepWgt(int n) const;
    // Every step counts from count; only step current (1-based) shows it and is clear.
    void setOperateCount(int current, int count);
    // Gives a step widget the step look.
    void InitStepWgt(QTKWidget* step);

protected:
    // A widget shown above the panel, its bottom at the top of the steps.
    void setTopWidget(QWidget* widget);
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QWidget* m_topWidget = nullptr;
    QOperateWgt* m_steps[3] = {};
    QTKWidget* m_connectors[2] = {};
    bool m_showOperateStep = false;
};
