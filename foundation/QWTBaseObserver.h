#pragma once

class QWTBaseSubject;

// The observer side: learns its subject when the subject attaches it.
class QWTBaseObserver
{
public:
    // The subject stays unset until the subject's attach sets it.
    explicit QWTBaseObserver(QWTBaseSubject* = nullptr) {}
    virtual ~QWTBaseObserver() = default;

    virtual void updateToChange() = 0;
    virtual QWTBaseSubject* subject() const;
    virtual void setSubject(QWTBaseSubject* subject);

private:
    QWTBaseSubject* m_subject = nullptr;
};
