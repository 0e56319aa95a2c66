// Status-bar summaries of a number of files and their total size.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/size_summary.h"
#include "base/messages.h"

namespace {

class SizeSummaryTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageEnglish); }
};

TEST_F(SizeSummaryTest, UnitThresholds) {
    struct Case {
        int count;
        uint64_t total;
        SummaryForm form;
        const char* text;
    } cases[] = {
        {0, 0, kSummaryList, "0 Files - 0 Bytes"},
        {3, 9215, kSummaryList, "3 Files - 9215 Bytes"},
        {3, 9216, kSummaryList, "3 Files - 9,00 KB"},
        {3, 10000, kSummaryList, "3 Files - 9,76 KB"},
        {3, 1048575, kSummaryList, "3 Files - 1023,99 KB"},
        {3, 1048576, kSummaryList, "3 Files - 1,00 MB"},
        {2, 12000, kSummarySelection, "Selected: 2 Files - 11,71 KB"},
        {1, 100, kSummarySelection, "Selected: 1 Files - 100 Bytes"},
        {9, 5368709120ull, kSummarySelection, "Selected: 9 Files - 5120,00 MB"},
    };
    for (const Case& c : cases) {
        char text[128];
        int length = SizeSummary(c.count, c.total, c.form, text, sizeof text);
        EXPECT_STREQ(c.text, text) << c.total;
        EXPECT_EQ((int)strlen(text), length);
    }
}

TEST_F(SizeSummaryTest, RussianAndShortBuffers) {
    char small[8 + 4];
    memset(small, '#', sizeof small);
    EXPECT_EQ(7, SizeSummary(2, 12000, kSummaryList, small, 8));
    EXPECT_STREQ("2 Files", small);
    for (size_t k = 8; k < sizeof small; ++k) EXPECT_EQ('#', small[k]);

    SetLanguageIndex(kLanguageRussian);
    char text[128];
    SizeSummary(2, 12000, kSummarySelection, text, sizeof text);
    EXPECT_STREQ("Выделено: 2 Файлов - 11,71 КБ", text);
    SizeSummary(4, 1048576, kSummaryList, text, sizeof text);
    EXPECT_STREQ("4 Файлов - 1,00 МБ", text);
}

TEST_F(SizeSummaryTest, ScanStoppedGroupsThousands) {
    char text[128];
    ScanStoppedText(12408, 40000, text, sizeof text);
    EXPECT_STREQ("Scan stopped: 12,408 of about 40,000 files", text);
    ScanStoppedText(7, 1234567, text, sizeof text);
    EXPECT_STREQ("Scan stopped: 7 of about 1,234,567 files", text);
    ScanStoppedText(999, 1000, text, sizeof text);
    EXPECT_STREQ("Scan stopped: 999 of about 1,000 files", text);

    SetLanguageIndex(kLanguageRussian);
    ScanStoppedText(12408, 40000, text, sizeof text);
    EXPECT_STREQ("Просмотр остановлен: 12\u00a0408 из примерно 40\u00a0000 файлов", text);

    SetLanguageIndex(kLanguageEnglish);
    char small[14];
    EXPECT_EQ(13, ScanStoppedText(12408, 40000, small, sizeof small));
    EXPECT_STREQ("Scan stopped:", small);
}

}  // namespace
