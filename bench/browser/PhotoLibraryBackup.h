#pragma once

// A WhatsApp backup that holds what a phone's photo library holds: 2,000
// photos of 12 megapixels with detail and noise (one in five turned by EXIF),
// 200 HEIC photos (as a phone's camera writes them: grids of 512 x 512 tiles
// with a stored thumbnail, one in four turned), 100 videos, in 20 chats of
// 1,000 messages. A few hundred distinct photos are drawn and each is written
// under several files made distinct cheaply (a comment segment of their own),
// so that the backup is made in a minute or two. It is kept in a cache folder
// between runs.

#include <QImage>
#include <QString>

namespace PhotoLibraryBackup {

constexpr int kChats = 20;
constexpr int kMessagesPerChat = 1000;
constexpr int kPhotos = 2000;
constexpr int kHeicPhotos = 200;
constexpr int kVideos = 100;

// Writes the backup into folder (by a child process: executable run with
// "--make-photo-library <folder>"), unless an earlier run left it there
// complete; false with a message on standard error.
bool provide(const QString& executable, const QString& folder);
// The child's work: writes the backup into folder.
bool make(const QString& folder);
// A photo of 12 megapixels, distinct for each seed: soft colour fields, fine
// lines and sensor noise, which JPEG cannot squeeze away, as in a real photo.
QImage photo(int seed);

} // namespace PhotoLibraryBackup
