// libFuzzer target; the regression test runs the same entry over the committed corpus.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRpcServer(data, size);
    return 0;
}
