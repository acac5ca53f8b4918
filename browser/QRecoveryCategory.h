#pragma once

#include "QEngineDefine.h"

#include <QString>

// The translated title and the pictures of a data category or a chat app, as
// the category lists, the preview header and the export boxes show them.

// "Messages" ... "Others" for the category bits 1 to 256, translated; empty
// for anything else (the message attachments included).
QString categoryTitle(Wat_Ui::typeClassify category);

// The picture of a category bit 1 to 256 under "<resources>/image/icon/"; that
// folder alone for anything else.
QString categoryIconPath(Wat_Ui::typeClassify category);

// The picture of an app bit under "<resources>/image/icon/"; that folder alone
// for anything else.
QString appIconPath(Wat_Ui::RecoveryAppType app);
