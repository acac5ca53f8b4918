#pragma once

#include "EventWait.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QWidget;

// Answers the next modal dialog of a test, so that code which runs a dialog
// with exec() can be driven without hanging.
//
// Arm it before the code under test opens the dialog:
//     QModalDialogAnswer answer(QStringLiteral("btnYes"));
//     const int result = QTKMessageBoxEx::ShowMessage(...);
//     QVERIFY2(answer.answered(), qPrintable(answer.failure()));
//
// Once a modal widget is active (one whose object name or class is dialogName,
// or any modal widget when dialogName is empty), the inspector, if set, sees
// it first; then its button whose object name, or else whose text without
// '&', is buttonName gets a real mouse click. A dialog without that button is
// rejected, so the test goes on and failure() tells why.
class QModalDialogAnswer : public QObject
{
    Q_OBJECT

public:
    // It looks for the dialog for timeoutMs: by default as long as a test waits
    // for any event; a test that proves no dialog comes gives a short while.
    explicit QModalDialogAnswer(const QString& buttonName, const QString& dialogName = QString(),
                                int timeoutMs = EventWait::kDeadlineMs);

    void setInspector(std::function<void(QWidget* dialog)> inspector);

    bool answered() const;
    QString failure() const;
    QWidget* dialog() const;

    static QWidget* findModal(const QString& dialogName);
    static QAbstractButton* findButton(QWidget* dialog, const QString& buttonName);

private slots:
    void onPoll();

private:
    void giveUp(const QString& why, QWidget* dialog);

    QString m_buttonName;
    QString m_dialogName;
    std::function<void(QWidget*)> m_inspector;
    QTimer m_poll;
    int m_pollsLeft = 0;
    bool m_answered = false;
    QString m_failure;
    QPointer<QWidget> m_dialog;
};
