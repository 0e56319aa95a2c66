// The native build has no system comparison to ask: the portable fold stands in for it.
#include "batch/text_compare.h"

#include "batch/make_tags_logic.h"

int SystemEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    return FoldedEqualsNoCase(a, aLength, b, bLength);
}
