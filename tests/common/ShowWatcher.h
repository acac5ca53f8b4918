#pragma once

#include "PageTexts.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

// Records the texts of a widget of that name when it shows, without touching it:
// for a dialog that the code under test makes, runs and closes by itself.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(const QString& name)
        : m_name(name)
    {
        qApp->installEventFilter(this);
    }
    QStringList texts() const { return m_texts; }
    bool wasModal() const { return m_modal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_name) {
            auto* widget = static_cast<QWidget*>(watched);
            m_texts = labelTexts(widget);
            m_modal = widget->isModal();
        }
        return false;
    }

private:
    QString m_name;
    QStringList m_texts;
    bool m_modal = false;
};
