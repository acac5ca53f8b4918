#pragma once

#include "QBaseTransferWgt.h"

// The Export function's page after an export: Open Folder shows the export in
// the file manager, which also happens on arrival when the settings ask for it.
class QExportSuccessWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QExportSuccessWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void updateToChange() override;
    // The folder Open Folder shows.
    void setExportPath(const QString& path);
    // The files of the backup the export could not read and left out; 0 says nothing.
    void setFilesLeftOut(int count);
    // The messages of status updates the export left out; 0 says nothing.
    void setStatusMessagesLeftOut(int count);

    QTKBaseButton* doneButton() const { return darkButton(); }
    QTKBaseButton* openButton() const { return lightButton(); }

signals:
    void emitBtnDone();

public slots:
    void onBtnOpen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateTitle();
    void updateIssue();
    // The line that tells of the files left out; empty when there are none.
    QString filesLeftOutLine() const;
    // The line that tells of the status updates' messages left out; empty when there are none.
    QString statusMessagesLeftOutLine() const;

    QString m_exportPath;
    int m_filesLeftOut = 0;
    int m_statusMessagesLeftOut = 0;
};
