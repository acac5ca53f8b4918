#pragma once

#include "QBaseOperateWgt.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTKBaseButton;
class QTKWidget;

// The frame of every page that reports on an operation: a main picture on
// the left; title, issue lines, a row of up to two buttons and note lines on
// the right; "Back to Home" at the bottom right.
class QBaseTransferWgt : public QBaseOperateWgt
{
    Q_OBJECT
public:
    // The width the pages' texts wrap at, where the page has room for it.
    static constexpr int kTextWidth = 536;

    explicit QBaseTransferWgt(QWidget* parent = nullptr);
    ~QBaseTransferWgt() override;

    virtual void retranslateUi();
    virtual void setShowDeviceName(QString source, QString target);
    void resetControlLocation() override;

    void setMainImage(QString path);
    void setMainTitle(QString text);
    void setMainIssues(QString text);
    void setIssuesList(QStringList lines);
    void setMainNote(QString text);
    void setNoteList(QStringList lines, int pixelSize);
    QLabel* getNoteLabel(int index) const;
    void setTextMaxWidth(int width);
    int getMainTitleTopGap() const;
    void setMainTitleTopGap(int gap);
    void setBtnOffsTop(int offset);
    void setBtnOffsBottom(int offset);

signals:
    void emitBackToExport();
    void emitBackToRestore();
    void emitBackToBackup();
    void emitBackToHome();
    void emitBackToStart();
    void emitRetry();

public slots:
    void onLinkFeedBack();

protected:
    QTKWidget* mainImage() const { return m_mainImage; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* issueLabel() const { return m_issue; }
    QLabel* noteLabel() const { return m_note; }
    QTKBaseButton* homeButton() const { return m_btnHome; }
    QTKBaseButton* darkButton() const { return m_btnDark; }
    QTKBaseButton* lightButton() const { return m_btnLight; }
    const QList<QLabel*>& issueLines() const { return m_issueLines; }
    const QList<QLabel*>& noteLines() const { return m_noteLines; }
    int textMaxWidth() const { return m_textWidth; }
    int buttonsOffsetTop() const { return m_btnOffsTop; }
    int buttonsOffsetBottom() const { return m_btnOffsBottom; }
    QString sourceDeviceName() const { return m_sourceName; }
    QString targetDeviceName() const { return m_targetName; }

    // Places the title, the issue label and its lines from y on; returns the y below them.
    int placeTitleAndIssues(int y);
    // Places the note label and its lines from y on.
    void placeNotes(int y);
    // One word-wrapped line label per text, sized to its text within width.
    QList<QLabel*> makeLines(const QStringList& lines, int pixelSize, int width);

private:
    void setLabelText(QLabel* label, const QString& text);
    static void showSized(QLabel* label);

    QTKWidget* m_mainImage;
    QLabel* m_title;
    QLabel* m_issue;
    QList<QLabel*> m_issueLines;
    QLabel* m_note;
    QList<QLabel*> m_noteLines;
    int m_titleTopGap = 0;
    int m_btnOffsTop = 30;
    int m_btnOffsBottom = 0;
    int m_textWidth = kTextWidth;
    QString m_sourceName = QStringLiteral("Unknown");
    QString m_targetName = QStringLiteral("Unknown");
    QTKBaseButton* m_btnHome;
    QTKBaseButton* m_btnDark;
    QTKBaseButton* m_btnLight;
};
