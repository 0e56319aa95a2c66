// Every message box and prompt of the program goes through ShowPrompt, so tests can answer
// them. Every text is UTF-8, the program's own and the user's (file names, tag texts) alike.
#pragma once
#include <windows.h>
#include <string>

// Shows a message box (MessageBoxW) with UTF-8 text and caption; returns the button (IDYES...).
int ShowPrompt(HWND owner, const char* textUtf8, const char* captionUtf8, UINT type);
// UTF-8 format whose %s are replaced, in order, by UTF-8 arguments; the result is UTF-16.
std::wstring FormatText(const char* formatUtf8, const char* arg1, const char* arg2 = nullptr);
// The same with a wide second argument (a text of the system's own, such as SystemErrorText).
std::wstring FormatText(const char* formatUtf8, const char* arg1, const std::wstring& arg2);
// The system's text for an error code, without its closing line break; empty for 0 or a code
// the system has no text for.
std::wstring SystemErrorText(DWORD error);
// Shows a prompt whose text is already wide.
int ShowPromptW(HWND owner, const std::wstring& text, const char* captionUtf8, UINT type);

// What a test sees of a prompt, and the answer it gives.
typedef int (*PromptHandler)(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT type);
// Routes every prompt to handler instead of the screen; nullptr shows them again.
void SetPromptHandler(PromptHandler handler);
