/*
 * Computes SHA-1 over a byte string and returns it as 40 hex digits. Whole 64-byte blocks are
 * compressed straight from the input. The remaining bytes are copied into a zeroed tail with a
 * marker byte and the bit length, which fill one or two more blocks. The five state words are then
 * printed most significant digit first.
 */
#include "Sha1.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ravel {

namespace {

constexpr std::size_t kBlock = 64;

std::uint32_t rotateLeft(std::uint32_t value, int bits)
{
    // bits is only ever 1, 5 or 30 here, never 0 or 32, so neither shift reaches the word's width.
    return (value << bits) | (value >> (32 - bits));
}

void compress(std::array<std::uint32_t, 5>& state, const unsigned char* block)
{
    std::uint32_t words[80];
    for (int i = 0; i < 16; ++i) {
        // Each word is read big-endian from four bytes of the block.
        words[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16
            | std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i)
        words[i] = rotateLeft(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // There are four stages of 20 rounds each, and each stage has its own mixing function and
    // constant.
    for (int i = 0; i < 80; ++i) {
        std::uint32_t mixed, constant;
        if (i < 20) {
            mixed = (b & c) | (~b & d);
            constant = 0x5a827999;
        } else if (i < 40) {
            mixed = b ^ c ^ d;
            constant = 0x6ed9eba1;
        } else if (i < 60) {
            mixed = (b & c) | (b & d) | (c & d);
            constant = 0x8f1bbcdc;
        } else {
            mixed = b ^ c ^ d;
            constant = 0xca62c1d6;
        }
        const std::uint32_t next = rotateLeft(a, 5) + mixed + e + constant + words[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

std::string Sha1::hexOf(std::string_view text)
{
    std::array<std::uint32_t, 5> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // For 130 bytes, whole is 128: two blocks are compressed here and 2 bytes are left over.
    const std::size_t whole = text.size() / kBlock * kBlock;
    for (std::size_t at = 0; at < whole; at += kBlock)
        compress(state, bytes + at);

    // The rest, a one bit, zeros and the length in bits fill one or two blocks.
    unsigned char tail[2 * kBlock] = {};
    const std::size_t rest = text.size() - whole;
    if (rest > 0)
        std::memcpy(tail, bytes + whole, rest);
    // rest is below 64, so the marker always lands inside the first tail block.
    tail[rest] = 0x80;
    // The marker and the 8-byte length must fit after the rest. Rest 55 needs 64 bytes, so one
    // block; rest 56 needs 65, so two. Empty input gives rest 0 and one block.
    const std::size_t tailLength = rest + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    const std::uint64_t bits = std::uint64_t(text.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t at = 0; at < tailLength; at += kBlock)
        compress(state, tail + at);

    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(40);
    for (std::uint32_t word : state) {
        for (int shift = 28; shift >= 0; shift -= 4)
            hex.push_back(kHex[(word >> shift) & 0x0f]);
    }
    return hex;
}

} // namespace ravel
