// The file list's columns: column 0 holds the file name, columns 1..n follow the column mask.
#pragma once
#include <windows.h>

// Makes the list's columns 1..n match the current column mask.
void BuildColumns();
// Re-titles column 0 and every mask column in the current language.
void RetitleColumns();
// The Columns dialog over owner; OK takes the typed mask and rebuilds the columns.
void ShowColumnsDialog(HWND owner);
