// The native build has no system comparison or normalisation to ask: the portable fold and
// composition stand in for them.
#include "batch/text_compare.h"

#include "batch/make_tags_logic.h"

int SystemEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    return FoldedEqualsNoCase(a, aLength, b, bLength);
}

std::string SystemComposed(const char* text, size_t length) { return ComposedLetters(text, length); }
