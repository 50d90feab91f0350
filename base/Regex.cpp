// Regular-expression search (Boost.Regex, header-only). A file of its own:
// a program that never searches with a pattern does not link the engine.
#include "base/Text.h"

#include <windows.h>

// Boost.Regex is used header-only. Its cache lock needs a compiled library
// when the runtime has no std::mutex (the win32 thread model), so the library
// is used without its own locking and RegexFirstGroup serialises the calls.
#define BOOST_DISABLE_THREADS
// The patterns are plain ASCII searches, so the C library's character classes
// serve; the C++ locale traits would link the runtime's whole locale and
// stream machinery into the program.
#define BOOST_REGEX_USE_C_LOCALE
#include <boost/regex.hpp>

#include "base/Handles.h"

namespace Tessera {

// --- Regular expressions -------------------------------------------------------

namespace {

// Serialises the regular-expression calls of all threads.
class RegexLock {
 public:
  RegexLock() { ::InitializeCriticalSection(&cs_); }
  ~RegexLock() { ::DeleteCriticalSection(&cs_); }
  CRITICAL_SECTION cs_;
};
RegexLock g_regexLock;  // made before any thread of the program starts

}  // namespace

std::wstring RegexFirstGroup(const std::wstring& text, const std::wstring& pattern) {
  CriticalSectionLock guard(&g_regexLock.cs_);
  try {
    const std::string subject = WideToAnsi(text, '_');
    const boost::regex re("(?i)" + WideToAnsi(pattern, '_'));
    boost::smatch match;
    if (!boost::regex_search(subject, match, re) || match.size() < 2 || !match[1].matched) {
      return std::wstring();
    }
    return AnsiToWide(match[1].str());
  } catch (...) {
    // A bad pattern or a search that is too complex finds nothing.
    return std::wstring();
  }
}

}  // namespace Tessera
