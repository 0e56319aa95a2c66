// Texts compared as the user's language folds letters: a Cyrillic, Greek or accented name
// matches a mask typed in the other case; and composed as Windows composes them, so that an
// accent stored apart from its letter matches the letter typed whole.
#include "batch/text_compare.h"

#include <windows.h>

#include <string>

#include "tags/text_convert.h"

namespace {

// NormalizeString's estimate is grown this many times at most.
const int kNormalizeTries = 4;

typedef int(WINAPI* NormalizeStringProc)(NORM_FORM, LPCWSTR, int, LPWSTR, int);

// Looked up rather than imported: an import the system's kernel32 lacks would stop the
// program from starting at all, where a missing lookup only leaves names as they are stored.
NormalizeStringProc Normalizer() {
    static const NormalizeStringProc proc = (NormalizeStringProc)(void*)GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "NormalizeString");
    return proc;
}

}  // namespace

int SystemEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    std::u16string left = Utf8ToUtf16(a, aLength), right = Utf8ToUtf16(b, bLength);
    if (left.size() > 0x7FFFFFFF || right.size() > 0x7FFFFFFF) return 0;
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, (LPCWSTR)left.data(),
                          (int)left.size(), (LPCWSTR)right.data(), (int)right.size()) == CSTR_EQUAL;
}

std::string SystemComposed(const char* text, size_t length) {
    if (length == 0 || !Utf8Valid(text, length)) return std::string(text, length);
    const std::u16string units = Utf8ToUtf16(text, length);
    const NormalizeStringProc normalize = Normalizer();
    if (!normalize || units.size() > 0x7FFFFFFF) return std::string(text, length);
    // The first answer is an estimate; a longer one is asked for while the form grows.
    int room = normalize(NormalizationC, (LPCWSTR)units.data(), (int)units.size(), nullptr, 0);
    for (int tries = 0; room > 0 && tries < kNormalizeTries; tries++) {
        std::u16string composed((size_t)room, u'\0');
        const int written = normalize(NormalizationC, (LPCWSTR)units.data(), (int)units.size(),
                                            (LPWSTR)&composed[0], room);
        if (written > 0) return Utf16ToUtf8(composed.data(), (size_t)written);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        room = -written > room ? -written : 2 * room;
    }
    return std::string(text, length);
}
