#pragma once

#include "LabChatStore.h"
#include "SimulatedDeviceLab.h"
#include "ravel_chat_data.h"

#include <string>

// A WhatsApp chat with one partner and two messages on a simulated iPhone.
inline bool writeWhatsAppChat(const SimulatedDeviceLab& lab, const QString& udid, const std::string& partner)
{
    using ravel::fixtures::ChatStoreWriter;
    ravel::fixtures::LabChatStore store(ravel::fixtures::LabDevice(lab.labFolder(), udid), DEVDATA_CATEGORY_WHATSAPP);
    const ChatStoreWriter::Person person{"4915100000027", partner};
    ChatStoreWriter::Message message;
    message.chat = store.writer().addOneToOne(person);
    message.from = &person;
    message.date = ChatStoreWriter::utc(2024, 3, 5, 9, 7);
    message.text = "Morning";
    store.addMessage(message);
    message.from = nullptr;
    message.text = "Hi " + partner;
    store.addMessage(message);
    return store.finish();
}
