/*
 * Interns texts in one process-wide set under a mutex; equal texts share a single pointer that is
 * never freed.
 */
#include "TextPool.h"

#include <mutex>
#include <unordered_set>

namespace ravel {

const char* TextPool::intern(const std::string& text)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> texts;
    std::lock_guard<std::mutex> lock(mutex);
    return texts.insert(text).first->c_str();
}

} // namespace ravel
