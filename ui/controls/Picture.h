// TSPicture: a still picture or an animated GIF, stretched over the control.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/Thread.h"
#include "ui/controls/Button.h"
#include "ui/controls/Gif.h"

namespace Tessera {

// Type code of the picture (TypeCode and CastTo).
enum TSPictureTypeCode { kTypePicture = 18 };

// TSPicture shows the picture its "normalimage" description names (a file,
// or a resource id with its type) on a canvas of the picture's own size,
// stretched over the control; its children are placed side by side over it.
// PNG, JPEG and BMP data is drawn once. A GIF of several frames plays on a
// thread of its own, which draws into the canvas under a lock and only
// invalidates the window's rectangle; the UI thread paints. Stopping signals
// a manual-reset event and joins the thread without a time limit. The
// picture is loaded at the first placement after its source was set.
class TSPicture : public TSButton {
 public:
  // Creates the stop event.
  TSPicture();
  // Stops the playback thread and frees the canvas.
  ~TSPicture() override;

  // --- Type ---
  int TypeCode() const override { return kTypePicture; }
  TSControl* CastTo(int code) override { return code == kTypePicture || code == kTypeControl ? this : nullptr; }

  // --- The picture ---
  // Reads |data| as the picture: GIF (animated when it has several frames)
  // or anything else the image decoder reads. Releases the picture held
  // before; false (and nothing shown) when the data cannot be used.
  bool LoadFromMemory(const unsigned char* data, size_t size);
  // Stops playback and drops the canvas and frames.
  void Release();
  // True while the playback thread runs.
  bool IsPlaying() const;
  // The canvas size (0 x 0 without a picture).
  SIZE CanvasSize() const;
  // The canvas pixel at (x, y) (0xAARRGGBB), or 0 outside it.
  DWORD CanvasPixel(int x, int y) const;
  // The frame shown (-1 without a picture).
  int CurrentFrame() const;
  // How many times a frame was drawn since loading.
  int StepCount() const;
  // The frame list (valid while the picture is held).
  const std::vector<TSPictureFrame>& Frames() const { return player_.frames(); }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  void Paint(HDC dc, const RECT& area) override;
  void PaintStateImage(HDC dc) override;
  void Place(int l, int t, int r, int b) override;
  void Attach(TSAnimationManager* manager) override;
  // The attributes this class adds to its base class's.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }

  // Largest picture file read.
  static constexpr long long kMaxFileSize = 16LL << 20;

 private:
  // Reads the source that the normal image description names.
  bool LoadSource();
  // LoadFromMemory without the repaint (the placement that loads is followed by a paint).
  bool Load(const unsigned char* data, size_t size);
  // Where the playback thread invalidates: the window and the control's rectangle.
  void UpdateTarget();
  void StopPlayback();
  static void PlaybackProc(void* owner);
  void Playback();

  mutable CRITICAL_SECTION lock_;  // guards player_, steps_ and the target
  TSFramePlayer player_;
  int steps_ = 0;
  HWND targetWindow_ = nullptr;
  RECT targetRect_ = {0, 0, 0, 0};
  UniqueHandle stopEvent_;  // manual reset
  volatile LONG stopRequested_ = 0;
  TSThread thread_;
  bool loadPending_ = false;  // the source changed and is read at the next placement
};

}  // namespace Tessera
