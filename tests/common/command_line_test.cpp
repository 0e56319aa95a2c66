// The folder named on the command line: quoted or not, trailing backslashes, roots, and what
// names nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/command_line.h"
#include "tags/audio_file.h"

namespace {

TEST(CommandLineTest, FolderArgumentUnquotesAndTrims) {
    struct Case {
        const char* line;
        const char* folder;
    } cases[] = {
        {"\"D:\\Music\\Album\"", "D:\\Music\\Album"},
        {"D:\\Music\\Album", "D:\\Music\\Album"},
        {"  \"D:\\Music\\Album\\\"  ", "D:\\Music\\Album"},  // a shortcut's "%1" of a folder path
        {"D:\\Music\\Album\\\\", "D:\\Music\\Album"},
        {"D:\\My Music\\Live 2001 ", "D:\\My Music\\Live 2001"},  // unquoted with blanks
        {"\"D:\\My Music\" --other", "D:\\My Music"},  // only the quoted path counts
        {"\"D:\\Music", "D:\\Music"},  // no closing quote: up to the end
        {"\" D:\\Music \"", "D:\\Music"},
        {"Z:/home/user/Music/", "Z:\\home\\user\\Music"},
        {"D:\\", "D:\\"},
        {"D:", "D:\\"},
        {"\"d:\\\\\"", "d:\\"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"\\", "\\"},
        {"Music", "Music"},  // relative: the caller makes it whole
        {"\t\"C:\\\xCC\xF3\xE7\xFB\xEA\xE0\"\r\n", "C:\\\xCC\xF3\xE7\xFB\xEA\xE0"},  // ANSI bytes
    };
    for (const Case& c : cases) {
        char out[kPathSize];
        EXPECT_EQ(1, FolderArgument(c.line, out)) << c.line;
        EXPECT_STREQ(c.folder, out) << c.line;
    }
}

TEST(CommandLineTest, BlankOrOverlongLineNamesNothing) {
    std::string fits = "C:\\" + std::string(kPathSize - 4, 'f');  // kPathSize - 1: the longest
    std::string overlong = "\"C:\\" + std::string(kPathSize - 3, 'f') + "\"";  // kPathSize inside
    const char* lines[] = {nullptr, "", "   ", "\"\"", "\"   \"", overlong.c_str()};
    for (const char* line : lines) {
        char out[kPathSize];
        memset(out, '#', sizeof out);
        EXPECT_EQ(0, FolderArgument(line, out)) << (line ? line : "(null)");
        EXPECT_STREQ("", out);
    }
    char out[kPathSize];
    EXPECT_EQ(1, FolderArgument(fits.c_str(), out));
    EXPECT_EQ(fits, out);
}

}  // namespace
