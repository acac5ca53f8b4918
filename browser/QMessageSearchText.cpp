#include "QMessageSearchText.h"

#include "QMessageNode.h"

namespace {
const char* const kUnknown = "Unknown";

QString knownPart(const std::string& text)
{
    return text == kUnknown ? QString() : QMessageSearchText::fromUtf8(text);
}
} // namespace

QString QMessageSearchText::dateTimeText(const QMessageNode& node)
{
    return QString("%1 %2").arg(knownPart(node.getMSGDate()), knownPart(node.getMSGTime()));
}

QString QMessageSearchText::fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool QMessageSearchText::isBlank(const QString& pattern)
{
    return pattern.trimmed().isEmpty();
}
