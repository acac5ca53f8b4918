#pragma once

#include "QBaseProgressWgt.h"

// The Export function's page while an export runs.
class QExportProgressWgt : public QBaseProgressWgt
{
    Q_OBJECT
public:
    explicit QExportProgressWgt(QWidget* parent = nullptr);

    // Back to 0 % for the next export or retry.
    void resetView() override;
    void retranslateUi() override;
    void updateToChange() override;

private:
    void updateTitles();
};
