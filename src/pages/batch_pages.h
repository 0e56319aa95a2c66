// Dialog procedures of the three batch pages: Make Tags, Rename Files and Copy Tags. Each runs
// over every selected row of the file list; the per-file logic lives in src/batch.
#pragma once
#include <windows.h>

// The mask boxes of Make Tags and Rename Files hold at most this many characters (UTF-16
// units, as the edit box counts them).
const int kMaskLength = 255;
// A mask in UTF-8 and its terminator: up to three bytes for each unit of the box.
const int kMaskSize = 3 * kMaskLength + 1;

// Make Tags page (dialog 3 / 53): fills tags from the file names by a mask.
INT_PTR CALLBACK MakeTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// Rename Files page (dialog 4 / 54): renames the files after their tags by a mask.
INT_PTR CALLBACK RenamePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// Copy Tags page (dialog 6 / 56): copies chosen fields between the ID3v1 and ID3v2 tags.
INT_PTR CALLBACK CopyTagsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
