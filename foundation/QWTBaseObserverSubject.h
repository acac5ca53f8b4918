#pragma once

#include "QWTBaseSubject.h"

#include <QList>

// A subject that keeps its observers in attach order; it does not own them.
class QWTBaseObserverSubject : public QWTBaseSubject
{
public:
    // Null and observers already attached are ignored.
    void attach(QWTBaseObserver* observer) override;
    // The observer keeps its subject pointer.
    void detach(QWTBaseObserver* observer) override;
    // Calls updateToChange on each observer in order, including those attached meanwhile.
    void notify() override;

private:
    QList<QWTBaseObserver*> m_observers;
};
