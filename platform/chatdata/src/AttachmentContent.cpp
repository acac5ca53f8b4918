/*
 * Builds the small JSON texts stored as attachment contents: a contact's name and number, a
 * location as text, or a voice message's duration.
 */
#include "AttachmentContent.h"

#include "JsonText.h"

#include <cstdio>

namespace ravel {

std::string AttachmentContent::contact(const std::string& name, const std::string& number)
{
    return JsonText().add("contactName", name).add("contactNumber", number).text();
}

std::string AttachmentContent::location(const std::string& place, double latitude, double longitude)
{
    char where[64];
    std::snprintf(where, sizeof(where), "%.6f, %.6f", latitude, longitude);
    // Example: place "Home" at 1.5, 2 gives "Home\n1.500000, 2.000000"; with an empty place only
    // the coordinates remain.
    return JsonText().add("text", place.empty() ? std::string(where) : place + "\n" + where).text();
}

std::string AttachmentContent::voice(std::int64_t milliseconds)
{
    return JsonText().add("duration", milliseconds).text();
}

} // namespace ravel
