// Buffered reads: the same bytes whatever the file's size and the sizes of
// the reads, and a small file costs no more than its size to open.
#include "platform/file.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("file_buffer_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Put(const std::string &name, const std::string &bytes) const
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir_;
};

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i * 131 % 251);
    return s;
}

TEST_F(FileBufferTest, ReadsInPiecesGiveTheFileWhole)
{
    const size_t sizes[] = {0, 1, 100, 4096, (size_t(1) << 20) + 3, (size_t(3) << 20) + 17};
    const size_t pieces[] = {1, 7, 4096, (size_t(1) << 20) + 1};
    for (const size_t size : sizes) {
        const std::string bytes = Pattern(size);
        const fs::path p = Put("f" + std::to_string(size), bytes);
        for (const size_t piece : pieces) {
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            File f;
            ASSERT_TRUE(f.Open(p.string(), File::Mode::Read));
            EXPECT_EQ(f.Size(), size);
            std::string got, chunk(piece, '\0');
            while (size_t n = f.Read(chunk.data(), piece))
                got.append(chunk, 0, n);
            EXPECT_EQ(got, bytes);
            // A seek back and a read across where the buffer ended.
            if (size > 10) {
                ASSERT_TRUE(f.Seek(size / 2 - 3));
                char six[6];
                ASSERT_EQ(f.Read(six, 6), 6u);
                EXPECT_EQ(std::string(six, 6), bytes.substr(size / 2 - 3, 6));
            }
        }
    }
}

// A file of many buffers: the reads, sequential and after seeks both ways,
// give its bytes as they are.
TEST_F(FileBufferTest, LargeFilesReadInPiecesGiveTheFileWhole)
{
    const size_t size = (size_t(40) << 20) + 5;
    const std::string bytes = Pattern(size);
    const fs::path p = Put("large", bytes);
    for (const size_t piece : {size_t(4099), (size_t(4) << 20) + 1}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        File f;
        ASSERT_TRUE(f.Open(p.string(), File::Mode::Read));
        std::string got, chunk(piece, '\0');
        while (size_t n = f.Read(chunk.data(), piece))
            got.append(chunk, 0, n);
        EXPECT_TRUE(got == bytes) << "the bytes read differ from the file's";
        for (const size_t at : {size - 100, size_t(5), size_t(30) << 20}) {
            ASSERT_TRUE(f.Seek(at));
            ASSERT_EQ(f.Read(chunk.data(), 64), 64u);
            EXPECT_EQ(chunk.substr(0, 64), bytes.substr(at, 64)) << at;
        }
    }
}

// Readers open many small files, some at once: each open costs about the
// file's size, not a buffer of a megabyte filled with zeros.
TEST_F(FileBufferTest, SmallFilesOpenCheaply)
{
    const fs::path p = Put("small", "0123456789");
    const long before = PeakKiB();
    std::vector<std::unique_ptr<File>> open;
    for (int i = 0; i < 256; ++i) {
        open.push_back(std::make_unique<File>());
        ASSERT_TRUE(open.back()->Open(p.string(), File::Mode::Read));
        char ten[10];
        ASSERT_EQ(open.back()->Read(ten, 3), 3u); // fills the buffer
    }
    // 256 buffers of a megabyte would be 256 MiB.
    EXPECT_LT(PeakKiB() - before, 32L * 1024);
}

} // namespace
