// The PNG writer: signature, IHDR, IDAT and IEND, each chunk with its CRC.
#include "tools/PngFile.h"

#include <zlib.h>

#include <cstdio>

namespace kimzu_tools {
namespace {

void PutBig32(std::string& out, unsigned long value) {
  out.push_back(static_cast<char>((value >> 24) & 0xFF));
  out.push_back(static_cast<char>((value >> 16) & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Appends one chunk: length, type, data and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<unsigned long>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

}  // namespace

std::string EncodePng(const DWORD* pixels, int width, int height, PngColors colors) {
  // Larger pictures than this are no windows of ours.
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::string();
  const bool alpha = colors == PngColors::kRgba;
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + (alpha ? 4 : 3) * static_cast<size_t>(width)));
  const DWORD* p = pixels;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type 0: the row as it is
    for (int x = 0; x < width; ++x, ++p) {
      raw.push_back(static_cast<char>((*p >> 16) & 0xFF));
      raw.push_back(static_cast<char>((*p >> 8) & 0xFF));
      raw.push_back(static_cast<char>(*p & 0xFF));
      if (alpha) raw.push_back(static_cast<char>((*p >> 24) & 0xFF));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return std::string();
  }
  packed.resize(packedSize);
  std::string header;
  PutBig32(header, static_cast<unsigned long>(width));
  PutBig32(header, static_cast<unsigned long>(height));
  // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), deflate, adaptive
  // filtering, no interlace.
  header += std::string(alpha ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", std::string());
  return png;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace kimzu_tools
