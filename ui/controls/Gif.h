// GIF animation: the block walk over the file, frames cut out and decoded
// one by one, and the canvas the frames are drawn onto. Pure code over bytes
// and pixels: no window, no clock, no thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace Tessera {

// Limits for pictures read from untrusted files.
constexpr int kPictureMaxSide = 16384;                  // pixels, either side of a canvas
constexpr long long kPictureMaxPixels = 16LL << 20;     // pixels of one canvas
constexpr long long kGifMaxFramePixels = 16LL << 20;    // pixels of all decoded frames together
constexpr size_t kGifMaxFrames = 4096;                  // frames the walk records at most

// Where one frame lies in a GIF file and how it is to be shown.
struct TSGifFrameInfo {
  size_t start = 0;       // its graphic control extension, or its image descriptor without one
  size_t descriptor = 0;  // its image descriptor
  size_t end = 0;         // one past the zero byte that ends its image data
  int left = 0;           // position and size as the descriptor states them
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = 0;          // hundredths of a second (0 without a control extension)
  int disposal = 0;       // 0..7 (0 without a control extension)
};

// What the block walk finds in a GIF file.
struct TSGifLayout {
  int width = 0;          // the logical screen: the canvas
  int height = 0;
  size_t headerSize = 0;  // the 13-byte header and the global colour table
  std::vector<TSGifFrameInfo> frames;
};

// True when |data| starts with "GIF".
bool IsGif(const unsigned char* data, size_t size);

// Walks the blocks of a GIF file. False when the data is not GIF, when the
// header or the global colour table is cut short, or when a canvas side is
// 0 or larger than kPictureMaxSide. The frames end at the trailer, at a byte
// that starts no known block, at a block that would run past the end of the
// data (that frame is not recorded) or after kGifMaxFrames frames.
bool WalkGif(const unsigned char* data, size_t size, TSGifLayout& layout);

// Frame |index| as a GIF file of its own: the header and the global colour
// table, the frame's blocks from |start| to |end|, and a trailer. The logical
// screen becomes the frame's size and the frame moves to (0, 0), so that the
// decoder makes an image of exactly the frame; the background colour index
// is cleared so that transparent pixels stay transparent. Empty when the
// index or the layout does not fit the data.
std::string CutGifFrame(const unsigned char* data, size_t size, const TSGifLayout& layout, size_t index);

// The time a frame stays: hundredths of a second up to 4 count as 100 ms,
// longer delays as ten times as many milliseconds.
int GifDelayMs(int delay);

// One picture ready to be drawn onto a canvas: premultiplied pixels
// (0xAARRGGBB), its place on the canvas (already clamped to it), and how long
// it stays and what happens to it afterwards.
struct TSPictureFrame {
  std::vector<DWORD> pixels;  // width * height, row by row from the top
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = 0;     // hundredths of a second
  int disposal = 0;  // 2: erase to the background, 3: restore what was under it
};

// Decodes every frame of |layout| with the image decoder (each cut out with
// CutGifFrame), crops it to what the decoder delivered and to the canvas, and
// returns the frames that decoded. Frames stop once kGifMaxFramePixels would
// be exceeded.
std::vector<TSPictureFrame> DecodeGifFrames(const unsigned char* data, size_t size, const TSGifLayout& layout);

// The background of disposal method 2 and of an empty canvas: the system
// button-face colour, opaque (0xFFRRGGBB).
DWORD PictureBackground();

// TSFramePlayer owns a canvas and the frames drawn onto it, and steps through
// them: Step disposes of the frame shown, moves on to the next (back to the
// first after the last, on a canvas filled with the background again) and
// draws it. A still picture is a player of one frame stepped once. Not
// thread-safe: the owner guards it.
class TSFramePlayer {
 public:
  TSFramePlayer() = default;
  TSFramePlayer(const TSFramePlayer&) = delete;
  TSFramePlayer& operator=(const TSFramePlayer&) = delete;

  // Makes a canvas of |width| x |height| filled with |background| and takes
  // |frames|. False (and nothing held) for an empty or oversized canvas, no
  // frames, or when the memory cannot be had.
  bool Reset(int width, int height, DWORD background, std::vector<TSPictureFrame> frames);
  // Shows the next frame; returns how many milliseconds it stays (0 when
  // there is nothing to show).
  int Step();

  int width() const { return width_; }
  int height() const { return height_; }
  // The canvas pixels (0xAARRGGBB, opaque), row by row from the top.
  const DWORD* canvas() const { return canvas_.empty() ? nullptr : canvas_.data(); }
  DWORD At(int x, int y) const { return canvas_[static_cast<size_t>(y) * width_ + x]; }
  // The frame shown, or -1 before the first step.
  int current() const { return current_; }
  const std::vector<TSPictureFrame>& frames() const { return frames_; }

 private:
  // Fills a rectangle of the canvas with the background.
  void Fill(int left, int top, int width, int height);
  // Draws |frame| over the canvas (source over, premultiplied).
  void Draw(const TSPictureFrame& frame);

  int width_ = 0;
  int height_ = 0;
  DWORD background_ = 0;
  std::vector<DWORD> canvas_;
  std::vector<TSPictureFrame> frames_;
  int current_ = -1;
  std::vector<DWORD> saved_;  // the area under the frame shown, for disposal 3
  bool hasSaved_ = false;
};

}  // namespace Tessera
