#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

// The cancel dialog of that name, as it shows and closes: shown() runs at its
// show; open() says whether it is still up.
class CancelWaitWatch : public QObject
{
public:
    CancelWaitWatch(const QString& name, std::function<void()> shown)
        : m_name(name)
        , m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    bool open() const { return m_dialog && m_dialog->isVisible(); }
    bool closed() const { return m_closed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->objectName() != m_name || !watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Show) {
            m_dialog = static_cast<QWidget*>(watched);
            m_shown();
        } else if (event->type() == QEvent::Hide && m_dialog == watched) {
            m_closed = true;
        }
        return false;
    }

private:
    QString m_name;
    std::function<void()> m_shown;
    QPointer<QWidget> m_dialog;
    bool m_closed = false;
};
