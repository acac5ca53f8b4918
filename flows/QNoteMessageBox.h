#pragma once

#include "QTKStandardDialog.h"

class QLabel;

// A confirmation with a message, a note line that may hold a link, and one or
// two buttons; its height follows its texts.
class QNoteMessageBox : public QTKStandardDialog
{
    Q_OBJECT
public:
    explicit QNoteMessageBox(QWidget* parent = nullptr);

    void setMessage(QString text);
    void setNote(QString text);
    void showOnlyButton(QTKStandardDialog::bottomBtnPolicy policy);
    void hiddenTopWgt(bool hide);
    int getTopDlgHeight() const;
    void resetControlLocation() override;
    QLabel* messageLabel() const { return m_message; }
    QLabel* noteLabel() const { return m_note; }

signals:
    void emitLinkNote(QString link);

private:
    void refreshSize();

    QLabel* m_message;
    QLabel* m_note;
    QString m_plainMessage;
    QString m_plainNote;
    bool m_topShown = true;
};
