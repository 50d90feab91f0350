// The floor of the query benchmark: a program built like Kimzu.exe that only
// makes the update query (bench/FloorQuery.h) on its main thread. It marks
// the start of the request ("request", see app/StartupMark.h), the answer
// ("answer") and its working set there, and exits. With KIMZU_STARTUP_STEP_WS
// set it records its working set at the start of the request too.
#include <windows.h>

#include "app/StartupMark.h"
#include "bench/FloorQuery.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  Tessera::WriteStartupMark("request");
  Tessera::WriteStartupStep("request");
  const DWORD status = kimzu_floor::Query();
  Tessera::WriteStartupMark("answer");
  Tessera::WriteStartupWorkingSet("answer");
  return status == 200 ? 0 : 1;
}
