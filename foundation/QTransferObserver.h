#pragma once

#include "QWTBaseObserver.h"

// A page that follows the current app of its QTransferSubject.
class QTransferObserver : public QWTBaseObserver
{
public:
    explicit QTransferObserver(QWTBaseSubject* = nullptr) {}

    // 0 while no transfer subject has attached this observer.
    int getAppType() const;
    int getProjectType() const;
};
