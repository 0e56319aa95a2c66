// A prompt that no test expected must not wait for a user who is not there: before each
// test, every prompt is routed to a handler that fails the test and answers Cancel. Tests
// that expect prompts install their own handler.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "base/prompt.h"

namespace {

int FailOnPrompt(HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
    ADD_FAILURE() << "unexpected prompt (" << caption.size() << "-character caption, type " << type
                  << "): " << std::string(text.begin(), text.end());
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

class PromptGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { SetPromptHandler(FailOnPrompt); }
};

struct InstallGuard {
    InstallGuard() { ::testing::UnitTest::GetInstance()->listeners().Append(new PromptGuard); }
} g_installGuard;

}  // namespace
