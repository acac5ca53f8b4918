#pragma once

class QWTBaseObserver;

// The subject side of the observer pair.
class QWTBaseSubject
{
public:
    virtual ~QWTBaseSubject() = default;
    virtual void attach(QWTBaseObserver* observer) = 0;
    virtual void detach(QWTBaseObserver* observer) = 0;
    virtual void notify() = 0;
};
