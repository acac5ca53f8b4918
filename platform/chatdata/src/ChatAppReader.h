#pragma once

// Reads one chat app's data out of an open plain backup. One subclass per
// app; ChatAppCatalog knows which one serves which category.

#include "ChatModel.h"

#include <atomic>
#include <string>

namespace ravel {

class AppDomainFiles;

class ChatAppReader
{
public:
    virtual ~ChatAppReader() = default;

    // Fills data from the app's files; stops early (returning false) when stop
    // becomes true. False with errorText() when the app's data cannot be read.
    virtual bool read(const AppDomainFiles& files, devdata_chat_data& data, const std::atomic<bool>& stop) = 0;

    const std::string& errorText() const { return m_error; }

protected:
    bool fail(const std::string& text)
    {
        m_error = text;
        return false;
    }

private:
    std::string m_error;
};

} // namespace ravel
