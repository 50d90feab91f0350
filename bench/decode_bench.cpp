// Measures fetching and decoding gzip bodies of 1, 4 and 16 MiB from the
// local test server, against zlib inflating the same data directly in large
// chunks. Prints MiB/s (of decoded bytes) for each size; run by bench/run.sh.
#include <windows.h>

#include <cstdio>
#include <string>

#include <zlib.h>

#include "bench/BenchClock.h"
#include "net/WinHttp.h"

namespace {

using Tessera::IWinHttp;
using Tessera::MCWinHttp;

class Quiet : public IWinHttp {
 public:
  std::wstring OnFinished(MCWinHttp*, bool, HANDLE*) override { return std::wstring(); }
  void OnProgress(MCWinHttp*, int, double) override {}
};

// zlib on its own: the whole input at once, output in 1 MiB steps.
size_t ReferenceInflate(const std::string& gzip, std::string& out) {
  z_stream s = {};
  inflateInit2(&s, 15 + 32);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  s.avail_in = static_cast<uInt>(gzip.size());
  out.clear();
  int ret = Z_OK;
  while (ret == Z_OK) {
    const size_t used = out.size();
    out.resize(used + (1 << 20));
    s.next_out = reinterpret_cast<Bytef*>(&out[used]);
    s.avail_out = 1 << 20;
    ret = inflate(&s, Z_NO_FLUSH);
    out.resize(used + ((1 << 20) - s.avail_out));
  }
  inflateEnd(&s);
  return out.size();
}

}  // namespace

int main() {
  std::printf("%8s %10s %14s %14s %14s %8s\n", "MiB", "gzip KiB", "fetch MiB/s", "decode MiB/s", "zlib MiB/s",
              "ratio");
  double firstDecodeSeconds = 0;
  for (int mib : {1, 4, 16}) {
    const size_t bytes = static_cast<size_t>(mib) << 20;
    Quiet quiet;
    MCWinHttp transfer(&quiet);
    transfer.autoRemove = 0;
    const std::wstring url = L"http://127.0.0.1:9091/t/bench/big?gzip=1&bytes=" + std::to_wstring(bytes);
    transfer.Run(url, L"", false, 0);  // warm the server's cache of this body
    double t0 = BenchNow();
    if (!transfer.Run(url, L"", false, 0)) {
      std::printf("fetch of %d MiB failed (is the test server running?)\n", mib);
      return 1;
    }
    const double fetch = BenchNow() - t0;
    const std::string gzip(reinterpret_cast<const char*>(transfer.body.data), transfer.body.size);

    // Best of three for both decoders.
    double decode = 1e9;
    double reference = 1e9;
    size_t decoded = 0;
    for (int run = 0; run < 3; ++run) {
      std::string out;
      t0 = BenchNow();
      Tessera::DecodeBody(reinterpret_cast<const unsigned char*>(gzip.data()), gzip.size(), L"gzip", out);
      const double d = BenchNow() - t0;
      if (d < decode) decode = d;
      decoded = out.size();
      t0 = BenchNow();
      ReferenceInflate(gzip, out);
      const double r = BenchNow() - t0;
      if (r < reference) reference = r;
    }
    if (decoded != bytes) {
      std::printf("decoded %u bytes, expected %u\n", static_cast<unsigned>(decoded), static_cast<unsigned>(bytes));
      return 1;
    }
    if (mib == 1) firstDecodeSeconds = decode;
    std::printf("%8d %10u %14.1f %14.1f %14.1f %8.2f\n", mib, static_cast<unsigned>(gzip.size() / 1024),
                mib / fetch, mib / decode, mib / reference, decode / reference);
    if (mib == 16) {
      std::printf("decode time 16 MiB / 1 MiB: %.1f (linear: 16)\n", decode / firstDecodeSeconds);
    }
  }
  return 0;
}
