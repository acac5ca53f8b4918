#pragma once

// Photos the worker's picture job reads beyond Qt's plug-ins, told by their
// first bytes: a program that sniffs pictures with Qt alone would take them
// for no picture and never ask for their thumbnails.

#include <cstddef>
#include <cstdint>

namespace ravel {

// The bytes that tell a photo's kind.
constexpr size_t kPhotoKindBytes = 32;

// "webp" for a still WebP without transparency, "avif" for an AVIF still
// picture; null for anything else (a sticker, an animation, what Qt reads).
const char* photoKind(const uint8_t* head, size_t length);

} // namespace ravel
