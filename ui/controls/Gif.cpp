// GIF animation: the block walk, frames cut out and decoded one by one, and
// the canvas the frames are drawn onto.
#include "ui/controls/Gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "ui/core/Image.h"

namespace Tessera {

namespace {

const size_t kHeaderSize = 13;

// Reads a little-endian value: the bytes 0x2C, 0x01 give 300.
int Read16(const unsigned char* p) { return p[0] | p[1] << 8; }

// Writes a little-endian value. The caller keeps at + 1 inside bytes.
void Write16(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

// Bytes of a colour table announced by a packed byte (bit 7 set), else 0.
size_t ColourTableSize(unsigned char packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

// Skips a chain of length-prefixed sub-blocks starting at |p|; the offset
// after the zero length that ends it, or 0 when the chain runs past |size|.
size_t SkipSubBlocks(const unsigned char* data, size_t size, size_t p) {
  while (p < size) {
    const size_t length = data[p];
    ++p;
    if (length == 0) return p;
    // Comparing against size - p before adding keeps p from passing size. For example, the bytes
    // 3, a, b, c, 0 at p return p + 5.
    if (length > size - p) return 0;
    p += length;
  }
  // Running out of data before the zero length returns 0, which callers treat as a broken chain.
  return 0;
}

}  // namespace

bool IsGif(const unsigned char* data, size_t size) {
  // Only the three signature letters are checked, not the version.
  return data != nullptr && size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

bool WalkGif(const unsigned char* data, size_t size, TSGifLayout& layout) {
  // The layout is cleared first, so a false result leaves it empty. After a valid header the
  // result is true even if the walk stops early at kGifMaxFrames, a truncated block or an unknown
  // byte; the frames found up to that point are kept.
  layout = TSGifLayout();
  if (!IsGif(data, size) || size < kHeaderSize) return false;
  const int width = Read16(data + 6);
  const int height = Read16(data + 8);
  if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide) return false;
  const size_t table = ColourTableSize(data[10]);
  // size is at least kHeaderSize here, so the subtraction cannot wrap.
  if (table > size - kHeaderSize) return false;
  layout.width = width;
  layout.height = height;
  layout.headerSize = kHeaderSize + table;

  // A control extension waiting for the image it describes.
  bool control = false;
  size_t controlStart = 0;
  int delay = 0;
  int disposal = 0;
  size_t p = layout.headerSize;
  while (p < size && layout.frames.size() < kGifMaxFrames) {
    const unsigned char kind = data[p];
    if (kind == '!') {
      if (size - p < 2) break;
      const unsigned char label = data[p + 1];
      const size_t end = SkipSubBlocks(data, size, p + 2);
      if (end == 0) break;
      if (label == 0xF9) {
        // Packed byte (disposal in bits 2-4) and delay sit in a first sub-block of 4 bytes.
        control = true;
        controlStart = p;
        delay = 0;
        disposal = 0;
        // data[p + 2] is the first sub-block's length. The successful skip guarantees its 4 bytes
        // exist. For example, a packed byte of 0x09 gives disposal 2, and the delay is in
        // hundredths of a second.
        if (data[p + 2] >= 4) {
          disposal = data[p + 3] >> 2 & 7;
          delay = Read16(data + p + 4);
        }
      } else if (label == 0x01) {
        control = false;  // a plain text block takes the control extension before it
      }
      p = end;
    } else if (kind == ',') {
      // The descriptor is 10 bytes, followed by the LZW code-size byte; the image sub-blocks start
      // after both and after any local table.
      if (size - p < 11) break;  // descriptor and the code size byte
      const size_t localTable = ColourTableSize(data[p + 9]);
      if (localTable > size - p - 11) break;
      const size_t end = SkipSubBlocks(data, size, p + 10 + localTable + 1);
      if (end == 0) break;
      TSGifFrameInfo frame;
      // A frame preceded by a control extension starts at that extension, so the cut frame carries
      // the extension's settings along.
      frame.start = control ? controlStart : p;
      frame.descriptor = p;
      frame.end = end;
      frame.left = Read16(data + p + 1);
      frame.top = Read16(data + p + 3);
      frame.width = Read16(data + p + 5);
      frame.height = Read16(data + p + 7);
      frame.delay = control ? delay : 0;
      frame.disposal = control ? disposal : 0;
      layout.frames.push_back(frame);
      control = false;
      p = end;
    } else {
      break;  // the trailer, or a byte that starts no block
    }
  }
  return true;
}

// Builds a standalone one-frame GIF from the header and global table, the frame's blocks, and a
// trailer. The screen size is set to the frame size and the descriptor is moved to 0, 0, so a
// decoder returns only the frame's rectangle. The checks require headerSize <= start <= descriptor
// <= end <= size, with the 10 descriptor bytes present.
std::string CutGifFrame(const unsigned char* data, size_t size, const TSGifLayout& layout, size_t index) {
  if (data == nullptr || index >= layout.frames.size() || layout.headerSize < kHeaderSize ||
      layout.headerSize > size) {
    return std::string();
  }
  const TSGifFrameInfo& f = layout.frames[index];
  if (f.end > size || f.start < layout.headerSize || f.start > f.descriptor || f.descriptor > f.end ||
      f.end - f.descriptor < 10) {
    return std::string();
  }
  std::string bytes;
  // The + 1 is for the ';' trailer.
  bytes.reserve(layout.headerSize + (f.end - f.start) + 1);
  bytes.append(reinterpret_cast<const char*>(data), layout.headerSize);
  bytes.append(reinterpret_cast<const char*>(data + f.start), f.end - f.start);
  bytes.push_back(';');
  Write16(bytes, 6, f.width);
  Write16(bytes, 8, f.height);
  bytes[11] = 0;  // background colour index
  // This is the descriptor's offset in the new bytes. For example, headerSize 781, start 1000 and
  // descriptor 1008 give 789.
  const size_t descriptor = layout.headerSize + (f.descriptor - f.start);
  Write16(bytes, descriptor + 1, 0);
  Write16(bytes, descriptor + 3, 0);
  return bytes;
}

// Delays of 0 to 4 hundredths become 100 ms; other delays are multiplied by 10, so 5 gives 50 ms.
int GifDelayMs(int delay) { return delay <= 4 ? 100 : delay * 10; }

std::vector<TSPictureFrame> DecodeGifFrames(const unsigned char* data, size_t size, const TSGifLayout& layout) {
  std::vector<TSPictureFrame> frames;
  // The pixel budget is shared by all frames. The first frame larger than what remains ends
  // decoding, dropping the rest. Frames that cannot be cut or decoded are skipped and spend
  // nothing.
  long long budget = kGifMaxFramePixels;
  try {
    for (size_t i = 0; i < layout.frames.size(); ++i) {
      const TSGifFrameInfo& info = layout.frames[i];
      const long long area = static_cast<long long>(info.width) * info.height;
      if (area <= 0) continue;
      if (area > budget) break;
      const std::string cut = CutGifFrame(data, size, layout, i);
      if (cut.empty()) continue;
      std::unique_ptr<TSImage> image =
          DecodeImage(reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), 0);
      if (!image) continue;
      budget -= area;
      ::GdiFlush();
      TSPictureFrame frame;
      // Offsets are clamped to the canvas. The width is the smallest of the decoded width, the
      // descriptor width and the room left: on a 100-wide canvas, left 90 and width 20 give 10.
      frame.left = std::min(info.left, layout.width);
      frame.top = std::min(info.top, layout.height);
      // What the decoder delivered, inside the descriptor's rectangle and the canvas.
      frame.width = std::min(std::min(image->width, info.width), layout.width - frame.left);
      frame.height = std::min(std::min(image->height, info.height), layout.height - frame.top);
      frame.delay = info.delay;
      frame.disposal = info.disposal;
      frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
      for (int y = 0; y < frame.height; ++y) {
        // Each row is read with image->width as its stride, so a narrower frame crops the decoded
        // rows.
        std::memcpy(&frame.pixels[static_cast<size_t>(y) * frame.width],
                    image->bits + static_cast<size_t>(y) * image->width, sizeof(DWORD) * frame.width);
      }
      frames.push_back(std::move(frame));
    }
  } catch (const std::bad_alloc&) {
    // Keep the frames that fitted.
  }
  return frames;
}

DWORD PictureBackground() {
  const COLORREF c = ::GetSysColor(COLOR_BTNFACE);
  // Gives the opaque ARGB of the button face colour: RGB(240, 240, 240) becomes 0xFFF0F0F0.
  return 0xFF000000u | static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 |
         GetBValue(c);
}

// --- TSFramePlayer ---------------------------------------------------------------------------

bool TSFramePlayer::Reset(int width, int height, DWORD background, std::vector<TSPictureFrame> frames) {
  // State is cleared before validation, so a failed Reset leaves an empty player whose Step
  // returns 0.
  canvas_.clear();
  saved_.clear();
  frames_.clear();
  width_ = height_ = 0;
  current_ = -1;
  hasSaved_ = false;
  if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide ||
      static_cast<long long>(width) * height > kPictureMaxPixels || frames.empty()) {
    return false;
  }
  for (const TSPictureFrame& f : frames) {
    // Every frame must lie inside the canvas and hold its pixels.
    if (f.left < 0 || f.top < 0 || f.width < 0 || f.height < 0 || f.left + f.width > width ||
        f.top + f.height > height || f.pixels.size() != static_cast<size_t>(f.width) * f.height) {
      return false;
    }
  }
  try {
    // The canvas starts filled with the background.
    canvas_.assign(static_cast<size_t>(width) * height, background);
  } catch (const std::bad_alloc&) {
    canvas_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  background_ = background;
  frames_ = std::move(frames);
  return true;
}

void TSFramePlayer::Fill(int left, int top, int width, int height) {
  for (int y = top; y < top + height; ++y) {
    std::fill_n(&canvas_[static_cast<size_t>(y) * width_ + left], width, background_);
  }
}

void TSFramePlayer::Draw(const TSPictureFrame& frame) {
  for (int y = 0; y < frame.height; ++y) {
    const DWORD* source = &frame.pixels[static_cast<size_t>(y) * frame.width];
    DWORD* target = &canvas_[static_cast<size_t>(frame.top + y) * width_ + frame.left];
    for (int x = 0; x < frame.width; ++x) {
      const DWORD s = source[x];
      const DWORD a = s >> 24;
      // Pixels with alpha 255 are copied as they are. A pixel of 0x00000000 is skipped, and any
      // other pixel is blended.
      if (a == 255) {
        target[x] = s;
      } else if (a != 0 || (s & 0x00FFFFFF) != 0) {
        // Premultiplied source over the opaque canvas.
        const DWORD d = target[x];
        DWORD out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          // For example, source 0x80400000 over a red channel of 0xFF gives 0x40 + 255 * 127 / 255
          // = 191. The clamp catches sums above 255.
          const DWORD c = ((s >> shift) & 0xFF) + ((d >> shift) & 0xFF) * (255 - a) / 255;
          out |= (c > 255 ? 255 : c) << shift;
        }
        target[x] = out;
      }
    }
  }
}

// Undoes the frame on screen according to its disposal, advances to the next frame, saves what a
// disposal-3 frame will cover, draws it, and returns its delay in ms.
int TSFramePlayer::Step() {
  if (frames_.empty() || canvas_.empty()) return 0;
  if (current_ >= 0) {
    const TSPictureFrame& left = frames_[static_cast<size_t>(current_)];
    // Disposal 2 fills the frame's rectangle with the background. Disposal 3 restores the pixels
    // saved before that frame was drawn, and does so only when the save succeeded.
    if (left.disposal == 2) {
      Fill(left.left, left.top, left.width, left.height);
    } else if (left.disposal == 3 && hasSaved_) {
      for (int y = 0; y < left.height; ++y) {
        std::memcpy(&canvas_[static_cast<size_t>(left.top + y) * width_ + left.left],
                    &saved_[static_cast<size_t>(y) * left.width], sizeof(DWORD) * left.width);
      }
    }
    hasSaved_ = false;
  }
  int next = current_ + 1;
  if (next >= static_cast<int>(frames_.size())) {
    next = 0;
    // Wrapping clears the canvas, so the first frame draws on the background as it did at the
    // start. On the very first Step the canvas is already clear, so there is no fill.
    if (current_ >= 0) Fill(0, 0, width_, height_);  // starting again
  }
  current_ = next;
  const TSPictureFrame& frame = frames_[static_cast<size_t>(current_)];
  // The area is saved before Draw, so the next Step can put it back.
  if (frame.disposal == 3) {
    try {
      saved_.resize(static_cast<size_t>(frame.width) * frame.height);
      for (int y = 0; y < frame.height; ++y) {
        std::memcpy(&saved_[static_cast<size_t>(y) * frame.width],
                    &canvas_[static_cast<size_t>(frame.top + y) * width_ + frame.left], sizeof(DWORD) * frame.width);
      }
      hasSaved_ = true;
    } catch (const std::bad_alloc&) {
      hasSaved_ = false;  // the frame then stays, as with no disposal
    }
  }
  Draw(frame);
  return GifDelayMs(frame.delay);
}

}  // namespace Tessera
