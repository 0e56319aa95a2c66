// The one door for message boxes, so a test can stand in for the user.
#include "base/prompt.h"

#include "base/text_convert.h"

namespace {
PromptHandler g_promptHandler = nullptr;

std::wstring AnsiToWide(const char* text) {
    if (!text || !*text) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out((size_t)n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    out.resize((size_t)n - 1);
    return out;
}
}  // namespace

void SetPromptHandler(PromptHandler handler) { g_promptHandler = handler; }

std::wstring FormatWithAnsi(const char* formatUtf8, const char* arg1, const char* arg2) {
    // Only %s occurs in the prompts; each is filled in order from the ANSI arguments.
    std::wstring format = Utf8ToWide(formatUtf8);
    const char* args[2] = {arg1, arg2};
    int next = 0;
    std::wstring out;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
            if (next < 2) out += AnsiToWide(args[next++]);
            i++;
        } else {
            out += format[i];
        }
    }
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
