// File names are bytes in the system's ANSI code page, while the program's own texts (units
// such as "KB" or "КБ") are UTF-8. A program text that goes into a file name passes here.
#pragma once
#include <cstddef>

// Converts a UTF-8 program text into file-name bytes in out (cap bytes, terminated). A
// character the code page cannot hold becomes '?', which no file system accepts in a name,
// so the rename is refused rather than done under a garbled name. Returns the length.
int ProgramTextToFileText(const char* utf8, char* out, size_t cap);
