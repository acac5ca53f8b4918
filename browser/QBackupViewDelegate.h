#pragma once

#include "QBaseRecoveryDelegate.h"

class QBackupChunk;

// Paints the backup list's rows (device icon, name with room for its rename
// button, bottom lines) and edits a backup's name in place.
class QBackupViewDelegate : public QBaseRecoveryDelegate
{
    Q_OBJECT

public:
    explicit QBackupViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;

    virtual void paintTitle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    // The hovered row changed, or the hovered row's name did: its rename button moves.
    void adjustStyleBtnPos(QModelIndex index) const;

private:
    static QBackupChunk* recordOf(const QModelIndex& index);
    void paintIcon(QPainter* painter, const QRect& item, const QModelIndex& index) const;
};
