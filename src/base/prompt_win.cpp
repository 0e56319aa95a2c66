// The one door for message boxes, so a test can stand in for the user.
#include "base/prompt.h"

#include "tags/text_convert.h"

namespace {
PromptHandler g_promptHandler = nullptr;

// Fills the %s of a UTF-8 format, in order, from wide arguments.
std::wstring Format(const char* formatUtf8, const std::wstring* args, int count) {
    std::wstring format = Utf8ToWide(formatUtf8);
    int next = 0;
    std::wstring out;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
            if (next < count) out += args[next++];
            i++;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

void SetPromptHandler(PromptHandler handler) { g_promptHandler = handler; }

std::wstring FormatText(const char* formatUtf8, const char* arg1, const char* arg2) {
    // Only %s occurs in the prompts; each is filled in order from the arguments.
    const std::wstring args[2] = {Utf8ToWide(arg1), Utf8ToWide(arg2)};
    return Format(formatUtf8, args, 2);
}

std::wstring FormatText(const char* formatUtf8, const char* arg1, const std::wstring& arg2) {
    const std::wstring args[2] = {Utf8ToWide(arg1), arg2};
    return Format(formatUtf8, args, 2);
}

std::wstring SystemErrorText(DWORD error) {
    if (error == ERROR_SUCCESS) return std::wstring();
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, (LPWSTR)&text, 0, nullptr);
    std::wstring out = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' '))
        out.pop_back();
    return out;
}

int ShowPromptW(HWND owner, const std::wstring& text, const char* captionUtf8, UINT type) {
    std::wstring caption = Utf8ToWide(captionUtf8);
    if (g_promptHandler) return g_promptHandler(owner, text, caption, type);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

int ShowPrompt(HWND owner, const char* textUtf8, const char* captionUtf8, UINT type) {
    return ShowPromptW(owner, Utf8ToWide(textUtf8), captionUtf8, type);
}
