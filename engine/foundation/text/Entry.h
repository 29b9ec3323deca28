#ifndef READCORE_ENGINE_FOUNDATION_TEXT_ENTRY_H
#define READCORE_ENGINE_FOUNDATION_TEXT_ENTRY_H

#include <cstdint>

// The record codes of the text model's block cache files: the first byte of every record (the second byte of a
// record head is always 0). Readers of the block files decode by these codes.
struct Entry
{
    static constexpr uint8_t TEXT = 1; // u16 1; u16 n; n bytes of UCS-2 text, little-endian
    static constexpr uint8_t IMAGE = 15; // u16 15; u16 image number; u16 n; n bytes of path, UCS-2 little-endian
    static constexpr uint8_t TEXT_TYPE_BEGIN = 30; // u8 30; u8 0; u8 text type; u8 0
    static constexpr uint8_t TEXT_TYPE_END = 31; // u8 31; u8 0; u8 text type; u8 0
    static constexpr uint8_t STYLE_CSS = 60; // u16 60; u16 n; n bytes of style entries
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_ENTRY_H
