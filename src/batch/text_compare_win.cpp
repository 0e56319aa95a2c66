// Texts compared as the user's language folds letters: a Cyrillic, Greek or accented name
// matches a mask typed in the other case.
#include "batch/text_compare.h"

#include <windows.h>

#include <string>

#include "tags/text_convert.h"

int SystemEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    std::u16string left = Utf8ToUtf16(a, aLength), right = Utf8ToUtf16(b, bLength);
    if (left.size() > 0x7FFFFFFF || right.size() > 0x7FFFFFFF) return 0;
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, (LPCWSTR)left.data(),
                          (int)left.size(), (LPCWSTR)right.data(), (int)right.size()) == CSTR_EQUAL;
}
