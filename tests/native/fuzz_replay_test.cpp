// Replays the fuzz seeds and the real-world files through the same pass the fuzzer runs, so
// every finding kept in the corpus stays fixed and the checks run in every suite build.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../fuzz/fuzz_tags_once.cpp"

namespace {

// Regular files of a folder, sorted so failures name the same file on every run.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return out;
    while (dirent* entry = readdir(dir)) {
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) out.push_back(path);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

void ReplayFolder(const std::string& folder) {
    std::vector<std::string> files = FilesIn(folder);
    ASSERT_FALSE(files.empty()) << "no files in " << folder;
    for (const std::string& path : files) {
        fuzz_tags::Bytes data = fuzz_tags::ReadWhole(path.c_str());
        const char* fault = FuzzTagsOnce(data.data(), data.size());
        EXPECT_TRUE(fault == nullptr) << path << ": " << (fault ? fault : "");
    }
}

TEST(FuzzReplay, SeedCorpusPassesEveryCheck) {
    ReplayFolder(std::string(VELMORA_SOURCE_DIR) + "/tests/fuzz/corpus");
}

TEST(FuzzReplay, RealWorldFilesPassEveryCheck) { ReplayFolder(VELMORA_CORPUS_DIR); }

TEST(FuzzReplay, InformationHeaderFixturesPassEveryCheck) {
    ReplayFolder(std::string(VELMORA_FIXTURES_DIR) + "/info_headers");
}

TEST(FuzzReplay, EmptyInputPassesEveryCheck) {
    const char* fault = FuzzTagsOnce(nullptr, 0);
    EXPECT_TRUE(fault == nullptr) << (fault ? fault : "");
}

}  // namespace
