// The burn server's wire: any line decodes or is refused, and what decodes encodes back to a
// line that decodes to the same.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "isoburn/rpc_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line = fuzz::Text(data, size);
  isoburn::DecodeValue(line);
  isoburn::DecodeCreate(line);
  if (auto request = isoburn::DecodeRequest(line)) {
    auto again = isoburn::DecodeRequest(isoburn::EncodeRequest(*request));
    if (!again || again->member != request->member || again->arguments != request->arguments)
      std::abort();
  }
  if (auto response = isoburn::DecodeResponse(line)) {
    auto again = isoburn::DecodeResponse(isoburn::EncodeResponse(*response));
    if (!again || again->ok != response->ok || again->result != response->result) std::abort();
  }
  return 0;
}
