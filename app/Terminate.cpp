// Kimzu.exe's default terminate handler: the C++ runtime's message, without
// its name demangler.
//
// The runtime's own default handler prints the type of the exception that
// ended the program with its name demangled, and the demangler alone is
// about 46 KB of code that nothing else uses. This definition takes the
// place of the runtime's (the linker then never pulls it from the library):
// it prints the same lines with the type's name as the compiler wrote it
// ("St9bad_alloc" for std::bad_alloc) and ends the process the same way.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (terminating) {
    std::fputs("terminate called recursively\n", stderr);
    std::abort();
  }
  terminating = true;
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) {
    std::fputs("terminate called without an active exception\n", stderr);
    std::abort();
  }
  const char* name = type->name();
  if (name[0] == '*') ++name;  // a type of internal linkage
  std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", name);
  // An exception of the standard library's family also says what happened.
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "  what():  %s\n", e.what());
  } catch (...) {
  }
  std::abort();
}

}  // namespace __gnu_cxx
