#include "QAnimatedPicture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace {

// "RIFF" <size> "WEBP" "VP8X" <chunk size> <flags>: 21 bytes say it all.
constexpr int kHeadBytes = 21;
constexpr int kFlagsAt = 20;
constexpr char kAnimationFlag = 0x02;

} // namespace

bool QAnimatedPicture::isAnimated(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // Unbuffered: a buffered read fetched 16 KB of every picture of a chat for its 21 bytes.
    if (path.empty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = file.read(kHeadBytes);
    return head.size() == kHeadBytes && head.startsWith("RIFF") && head.mid(8, 8) == "WEBPVP8X"
        && (head.at(kFlagsAt) & kAnimationFlag) != 0;
}
