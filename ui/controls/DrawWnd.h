// TSDrawWnd: a snapshot of another native window's client area.
#pragma once

#include <windows.h>

#include "ui/controls/Container.h"

namespace Tessera {

// TSDrawWnd copies the client area of the native window it is given, at
// that moment, and paints the copy stretched over its rectangle; then it
// paints as a container on top. A window with an empty client area leaves
// no snapshot.
class TSDrawWnd : public TSContainer {
 public:
  // The attributes of the class: none of its own, those of its base class.
  static const TSAttributeTable& Attributes();
  const TSAttributeTable& AttributeTable() const override { return Attributes(); }
  TSDrawWnd() = default;
  // Deletes the snapshot.
  ~TSDrawWnd() override;

  // The snapshot's size (0 x 0 without one).
  SIZE SnapshotSize() const { return SIZE{size_.cx, size_.cy}; }
  bool HasSnapshot() const { return bitmap_ != nullptr; }
  // The window the snapshot was taken from, or null. It is not hosted: the
  // control's own native window stays null, so focus routing and keyboard
  // accelerators never take the picture for a live window.
  HWND SnapshotSource() const { return source_; }

  // --- TSControl ---
  void DescribeAccess(TSAccessInfo& info) const override;
  // Stores |hwnd| as the snapshot source and takes a snapshot of its client
  // area (dropping the earlier one).
  void SetNativeWindow(HWND hwnd) override;
  void Paint(HDC dc, const RECT& area) override;

 private:
  // Deletes the memory DC and bitmap.
  void DropSnapshot();

  HDC dc_ = nullptr;          // owned memory DC holding bitmap_
  HBITMAP bitmap_ = nullptr;  // owned
  HGDIOBJ oldBitmap_ = nullptr;
  SIZE size_ = {0, 0};        // the source window's client size at the snapshot
  HWND source_ = nullptr;     // the snapshot's source window; not owned
};

}  // namespace Tessera
