#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ravel {

// Opens path read-write as a new file private to the user (0600), never
// through a link. A regular file of the user's own already at the name gives
// way to the new one; a link, a special file or another user's file stays as
// it is and the call fails. A descriptor, or -1.
int createPrivateFile(const std::string& path);

// A file of memory holding length bytes, sealed so that nothing can write,
// grow or shrink it (a worker given it reads the bytes as they are); -1 when
// it could not be made.
int sealedMemoryFile(const void* bytes, int64_t length);

// A file the user named (a subtitle script, a font) held open, when it is a
// regular file: never a link, a FIFO, a device or a folder, and never read as
// an address. FFmpeg and FreeType open it again through path(), which names
// the very file checked, whatever its own name points at by then.
class HeldFile
{
public:
    // Null when path names no regular file.
    static std::shared_ptr<const HeldFile> open(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const std::string& path() const { return m_path; }
    // A descriptor of its own over the same file, or -1.
    int duplicate() const;

private:
    HeldFile(int descriptor);

    int m_descriptor;
    std::string m_path;
};

} // namespace ravel
