/*
 * Keeps a list of observers without duplicates, tells each one its subject as it is attached, and
 * on notify calls every listed observer's updateToChange in list order.
 */
#include "QWTBaseObserverSubject.h"

#include "QWTBaseObserver.h"

void QWTBaseObserverSubject::attach(QWTBaseObserver* observer)
{
    if (!observer || m_observers.contains(observer))
        return;
    observer->setSubject(this);
    m_observers.append(observer);
}

void QWTBaseObserverSubject::detach(QWTBaseObserver* observer)
{
    if (observer)
        m_observers.removeOne(observer);
}

void QWTBaseObserverSubject::notify()
{
    for (int i = 0; i < m_observers.size(); ++i)
        m_observers.at(i)->updateToChange();
}
