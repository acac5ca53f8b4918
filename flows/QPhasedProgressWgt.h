#pragma once

#include "QBaseProgressWgt.h"

// A progress page of one device job in two phases: a title naming the app and
// the device, a progress title for each phase and the notes to keep the
// device connected and unlocked. The pages say only their texts.
class QPhasedProgressWgt : public QBaseProgressWgt
{
    Q_OBJECT
public:
    void resetView() override;
    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;
    void updateToChange() override;

public slots:
    void setProgress(float percent) override;
    void setBackupChecking(bool checking) override;

protected:
    // The second phase starts at secondPhaseFrom percent.
    QPhasedProgressWgt(QWidget* parent, const QString& picture, float secondPhaseFrom);

    // The title from the app's name and the device as a rich-text anchor.
    virtual QString titleText(const QString& app, const QString& device) const = 0;
    virtual QString phaseTitle(bool second) const = 0;

private:
    void updateTitle();
    void updateProgressTitle();

    float m_secondPhaseFrom;
};
