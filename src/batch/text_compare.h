// The comparison of texts without regard to letter case, and the one normalisation form, that
// the make-tags mask uses: Windows' own in the program and in the Windows test suite, the
// portable fold and composition in the native build.
#pragma once
#include <cstddef>
#include <string>

// 1 when the UTF-8 texts a (aLength bytes) and b (bLength bytes) are equal without regard to
// letter case, a TextEqualsNoCase (batch/make_tags_logic.h): on Windows CompareStringW with
// NORM_IGNORECASE in the system's default locale, natively FoldedEqualsNoCase.
int SystemEqualsNoCase(const char* a, size_t aLength, const char* b, size_t bLength);
// text (UTF-8, length bytes) in the composed normalisation form (NFC): on Windows
// NormalizeString, natively ComposedLetters (batch/make_tags_logic.h). The text as it is when it
// cannot be composed (not UTF-8).
std::string SystemComposed(const char* text, size_t length);
