// Writing pictures as PNG files: 8-bit RGBA, one IDAT chunk, made with zlib.
#pragma once

#include <windows.h>

#include <string>

namespace kimzu_tools {

// The PNG file of a |width| x |height| picture whose pixels are 0xAARRGGBB
// words, top row first, not premultiplied. Empty for a size that is not
// positive or when compressing fails.
std::string EncodePng(const DWORD* pixels, int width, int height);

// Writes |bytes| to |path|, replacing it; true on success.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace kimzu_tools
