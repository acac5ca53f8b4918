#pragma once

#include "LabChatStore.h"
#include "SimulatedDeviceLab.h"
#include "ravel_chat_data.h"

#include <string>

// A WhatsApp chat with one partner and two messages on a simulated iPhone.
inline bool writeWhatsAppChat(const SimulatedDeviceLab& lab, const QString& udid, const std::string& partner)
{
    return ravel::fixtures::LabChatStore::writeTwoMessageChat(ravel::fixtures::LabDevice(lab.labFolder(), udid),
                                                              DEVDATA_CATEGORY_WHATSAPP, partner);
}
