// The 148 genre names of the ID3v1 genre byte and the numbered text "(%d)%s" of ID3v2.
#pragma once
#include <cstddef>

const int kGenreCount = 148;
const int kGenreNone = 255;
// Room for the numbered text of any genre, "(n)" and the longest name, with its terminator.
const size_t kGenreTextSize = 64;

// Name of genre n, or nullptr for any number without one (148..255 and negatives).
const char* GenreName(int n);
// Number of the name that equals text exactly (case-sensitive), else kGenreNone.
int GenreNumber(const char* text);
// Writes "(n)Name" into out (cap bytes, always terminated); n without a name gives "(n)".
void GenreNumberedText(int n, char* out, size_t cap);
// Number n when text is exactly the numbered text of n (0..147), else kGenreNone.
int GenreOfNumberedText(const char* text);
