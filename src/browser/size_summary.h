// Status-bar texts that give a number of files and their total size, for the whole list and
// for the selection: bytes below 9216, then kilobytes, then megabytes, with hundredths.
#pragma once
#include <cstddef>
#include <cstdint>

enum SummaryForm { kSummaryList, kSummarySelection };
// A buffer that holds every summary text.
const int kSummarySize = 128;

// Summary of count files of total bytes in the current language (UTF-8) into out (cap bytes,
// always terminated); its length.
int SizeSummary(int count, uint64_t total, SummaryForm form, char* out, size_t cap);
// The status-bar text of a folder scan that was stopped with rows of found files read, in the
// current language (UTF-8, thousands grouped as the language writes them) into out (cap
// bytes, always terminated); its length.
int ScanStoppedText(int rows, int found, char* out, size_t cap);
