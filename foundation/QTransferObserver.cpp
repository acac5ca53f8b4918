/*
 * Reads the app and project type from the subject when it is a QTransferSubject; any other
 * subject, or none, gives 0.
 */
#include "QTransferObserver.h"

#include "QTransferSubject.h"

int QTransferObserver::getAppType() const
{
    auto* transfer = dynamic_cast<QTransferSubject*>(subject());
    return transfer ? transfer->appType() : 0;
}

int QTransferObserver::getProjectType() const
{
    auto* transfer = dynamic_cast<QTransferSubject*>(subject());
    return transfer ? transfer->projectype() : 0;
}
