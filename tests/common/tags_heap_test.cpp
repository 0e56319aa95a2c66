// The tag engine's heap and file layer under the folder scan's shortcuts: blocks large enough
// to come from the system keep their bytes when they grow or shrink across that line, and the
// size a file's open already learnt is never handed out after the program changed the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tags/file_io.h"
#include "tags/tag_internal.h"
#include "test_support.h"

using namespace vt;

namespace {

TEST(TagHeapTest, ABlockKeepsItsBytesAndZeroesTheRestWhateverSizesItMovesBetween) {
    struct Move {
        size_t from, to;
    };
    // Small and large blocks (a cover is hundreds of kilobytes), both ways and within each.
    const Move moves[] = {{100, 200},       {100, 300000},  {300000, 400000},
                          {400000, 300000}, {300000, 100},  {1, 70000},
                          {70000, 65535},   {65535, 65536}, {0, 100000}};
    for (const Move& m : moves) {
        uint8_t* block = (uint8_t*)TagAlloc(m.from);
        ASSERT_NE(nullptr, block) << m.from;
        for (size_t i = 0; i < m.from; i++) EXPECT_EQ(0, block[i]) << m.from << " at " << i;
        for (size_t i = 0; i < m.from; i++) block[i] = (uint8_t)(i * 7 + 1);
        uint8_t* moved = (uint8_t*)TagRealloc(block, m.from, m.to);
        ASSERT_NE(nullptr, moved) << m.from << " to " << m.to;
        size_t wrong = 0;
        for (size_t i = 0; i < m.to; i++)
            wrong += moved[i] != (i < m.from ? (uint8_t)(i * 7 + 1) : 0);
        EXPECT_EQ(0u, wrong) << m.from << " to " << m.to;
        TagFree(moved);
    }
    TagFree(nullptr);
}

TEST(TagHeapTest, ALargeBlockFailsLikeAnyOtherWhenAFaultIsArmed) {
    TagAllocFaultArm(1);
    EXPECT_EQ(nullptr, TagAlloc(300000));
    void* block = TagAlloc(300000);
    ASSERT_NE(nullptr, block);
    TagAllocFaultArm(1);
    EXPECT_EQ(nullptr, TagRealloc(block, 300000, 10));  // the block stays as it was
    TagAllocFaultArm(0);
    TagFree(block);
}

TEST(FileSizeTest, TheSizeAfterAWriteOrATruncationIsTheFilesNotTheOpens) {
    TempDir dir;
    const std::string path = dir.Path("f.mp3");
    WriteBytes(path, Noise(1000, 3));
    uint32_t size = 0;

    // Written to straight after the open, before any size was asked for.
    FileHandle file = FileOpenExisting(path.c_str(), 1);
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(1, FileSeek(file, 1000));
    const Bytes more = Noise(500, 4);
    ASSERT_EQ(1, FileWrite(file, more.data(), (uint32_t)more.size()));
    ASSERT_EQ(1, FileGetSize(file, &size));
    EXPECT_EQ(1500u, size);
    EXPECT_EQ(1, FileClose(file));

    // Cut straight after the open.
    file = FileOpenExisting(path.c_str(), 1);
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(1, FileSeek(file, 10));
    ASSERT_EQ(1, FileTruncate(file));
    ASSERT_EQ(1, FileGetSize(file, &size));
    EXPECT_EQ(10u, size);
    EXPECT_EQ(1, FileClose(file));

    // Asked twice: the second answer is the file's now.
    file = FileOpenExisting(path.c_str(), 0);
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(1, FileGetSize(file, &size));
    EXPECT_EQ(10u, size);
    WriteBytes(path, Noise(2000, 5));
    ASSERT_EQ(1, FileGetSize(file, &size));
    EXPECT_EQ(2000u, size);
    EXPECT_EQ(1, FileClose(file));
}

}  // namespace
