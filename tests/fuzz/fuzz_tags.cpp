// libFuzzer target over the tag engine: any input is written to a file and read, written
// back, grown and stripped; a broken check aborts so the input is kept as a finding.
#include <cstdio>
#include <cstdlib>

#include "fuzz_tags_once.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = FuzzTagsOnce(data, size)) {
        fprintf(stderr, "fuzz_tags: %s\n", fault);
        abort();
    }
    return 0;
}
