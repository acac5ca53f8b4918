#pragma once

#include "QWTBaseObserverSubject.h"

// Tells every page which chat app and which kind of project the user works on.
class QTransferSubject : public QWTBaseObserverSubject
{
public:
    // The current app as one app bit (1 WhatsApp, 2 WhatsApp Business, 4 Kik, 8 LINE, 16 Viber).
    virtual int appType() = 0;
    virtual int projectype() = 0;
};
