// TSVelmoApp: start-up, single instance and shutdown.
#pragma once

#include <windows.h>

#include <string>

#include "base/Handles.h"

namespace Tessera {

// The service's home page, opened on every start.
std::wstring HomePageAddress();

// Opens the home page with the program associated with it. No fallback.
void OpenHomePage();

// The main window's title: string 1001 of |module|; when that cannot be
// loaded, empty if the string block that would hold it exists, else "1001".
std::wstring LoadWindowTitle(HINSTANCE module);

// TSVelmoApp is the one application object. It lives for the whole process:
// Initialize starts the program, the destructor ends OLE and releases the
// single-instance marker.
class TSVelmoApp {
 public:
  TSVelmoApp() = default;
  virtual ~TSVelmoApp();

  TSVelmoApp(const TSVelmoApp&) = delete;
  TSVelmoApp& operator=(const TSVelmoApp&) = delete;

  // Starts the program. False for a second instance (which only opens the
  // home page again) or when the main window could not be made.
  bool Initialize(HINSTANCE instance);

  // The executable's own module, recorded by Initialize.
  HINSTANCE instance() const { return instance_; }

 private:
  HINSTANCE instance_ = nullptr;
  bool oleInitialized_ = false;       // OleUninitialize is owed at exit
  UniqueHandle singleInstanceEvent_;  // marks the running first instance
};

// The named event whose existence marks a running first instance.
extern const wchar_t kSingleInstanceEventName[];

}  // namespace Tessera
