/*
 * Keeps the subject pointer given to setSubject and returns it unchanged.
 */
#include "QWTBaseObserver.h"

QWTBaseSubject* QWTBaseObserver::subject() const { return m_subject; }
void QWTBaseObserver::setSubject(QWTBaseSubject* subject) { m_subject = subject; }
