/*
 * Checks memory for big buffers at three levels. LargeBlock owns its memory and maps it separately
 * from kLargeBlockThreshold bytes up; the huge-page functions leave address and size with the
 * caller, who must give both back to unmap; LargeImage makes a QImage of a given size and format.
 * Requests that cannot be met show in the result, as a null pointer, an empty block or a null
 * image, so each test checks that before it touches the memory.
 */
#include "platform/large_block.h"
#include "platform/large_image.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

TEST(LargeBlockTest, BlocksHoldTheirWholeSizeAndOnlyLargeOnesAreMappedOnTheirOwn)
{
    struct Case {
        std::size_t bytes;
        bool mapped;
    };
    // The middle two cases pin the limit: one byte below it is not mapped, the limit itself is.
    // size() may be more than was asked for, so it is compared with "at least".
    for (const Case c : {Case{1, false}, Case{kLargeBlockThreshold - 1, false},
                         Case{kLargeBlockThreshold, true}, Case{kLargeBlockThreshold * 3 + 5, true}}) {
        SCOPED_TRACE(c.bytes);
        LargeBlock block(c.bytes);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_GE(block.size(), c.bytes);
        EXPECT_EQ(block.mapped(), c.mapped);
        // Every byte can be written and read back.
        std::memset(block.data(), 0x5A, c.bytes);
        EXPECT_EQ(block.data()[0], 0x5A);
        EXPECT_EQ(block.data()[c.bytes - 1], 0x5A);
    }
}

TEST(LargeBlockTest, NoBytesOrMoreThanCanBeHadGiveAnEmptyBlock)
{
    // The largest size_t would wrap around if it were rounded up to whole pages; half of it would
    // not, but is still more than a process can map.
    for (const std::size_t bytes : {std::size_t(0), std::numeric_limits<std::size_t>::max(),
                                    std::numeric_limits<std::size_t>::max() / 2}) {
        const LargeBlock block(bytes);
        EXPECT_EQ(block.data(), nullptr);
        EXPECT_EQ(block.size(), 0u);
        EXPECT_FALSE(block.mapped());
    }
}

TEST(LargeBlockTest, AGrownHugePageBlockKeepsWhatTheOldOneHeldAndTakesItsWholeSize)
{
    constexpr std::size_t kPage = 4096;
    struct Case {
        std::size_t bytes;
        std::size_t grown;
    };
    // The first case grows to the same size, which is allowed and must still give a usable block;
    // the last ends one page past a multiple of the threshold.
    for (const Case c :
         {Case{kPage, kPage}, Case{kPage, 3 * kPage}, Case{kLargeBlockThreshold, 3 * kLargeBlockThreshold},
          Case{3 * kLargeBlockThreshold, 4 * kLargeBlockThreshold + kPage}}) {
        SCOPED_TRACE(c.grown);
        auto *block = static_cast<uint8_t *>(MapHugePageBlock(c.bytes));
        ASSERT_NE(block, nullptr);
        // Marks every 1000th byte with a running number: 1 at 0, 5 at 4000. Starting from 1 keeps
        // the first mark apart from fresh zero memory; past 255 the number wraps, in the check
        // below alike.
        for (std::size_t i = 0; i < c.bytes; i += 1000)
            block[i] = static_cast<uint8_t>(i / 1000 + 1);
        block[c.bytes - 1] = 0xA5;
        // The block may have moved, so from here on only the returned address is used, and the one
        // unmap at the end takes the grown size.
        auto *grown = static_cast<uint8_t *>(GrowHugePageBlock(block, c.bytes, c.grown));
        ASSERT_NE(grown, nullptr);
        for (std::size_t i = 0; i < c.bytes; i += 1000)
            ASSERT_EQ(grown[i], static_cast<uint8_t>(i / 1000 + 1)) << i;
        EXPECT_EQ(grown[c.bytes - 1], 0xA5);
        // The new part reads as fresh memory and takes writes to its end.
        if (c.grown > c.bytes) {
            // The zeros are checked before the memset overwrites them. With equal sizes there is
            // no new part, and this index would lie past the end.
            EXPECT_EQ(grown[c.bytes], 0);
            EXPECT_EQ(grown[c.grown - 1], 0);
            std::memset(grown + c.bytes, 0x3C, c.grown - c.bytes);
            EXPECT_EQ(grown[c.grown - 1], 0x3C);
        }
        UnmapHugePageBlock(grown, c.grown);
    }
}

TEST(LargeBlockTest, AHugePageBlockIsNotGrownToFewerBytesOrFromNothing)
{
    constexpr std::size_t kPage = 4096;
    auto *block = static_cast<uint8_t *>(MapHugePageBlock(2 * kPage));
    ASSERT_NE(block, nullptr);
    block[5] = 9;
    // A refused growth returns null and leaves the old block with the caller, who still has to
    // unmap it with its old size.
    EXPECT_EQ(GrowHugePageBlock(block, 2 * kPage, kPage), nullptr);
    EXPECT_EQ(GrowHugePageBlock(nullptr, 2 * kPage, 4 * kPage), nullptr);
    EXPECT_EQ(GrowHugePageBlock(block, 0, 4 * kPage), nullptr);
    // Refused, the block stays as it was.
    EXPECT_EQ(block[5], 9);
    UnmapHugePageBlock(block, 2 * kPage);
}

TEST(LargeBlockTest, AMoveHandsTheBlockOver)
{
    LargeBlock a(kLargeBlockThreshold);
    ASSERT_NE(a.data(), nullptr);
    a.data()[7] = 42;
    // Kept because a gives null after the move; finding the same address in b and then in c shows
    // that the memory was handed over and not copied.
    uint8_t *const data = a.data();
    LargeBlock b(std::move(a));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.data(), data);
    // c already holds a block, so the assignment has to replace that one as well as take b's.
    LargeBlock c(16);
    c = std::move(b);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(c.data(), data);
    EXPECT_EQ(c.data()[7], 42);
    EXPECT_TRUE(c.mapped());
}

// Blocks for huge pages: aligned to 2 MB, distinct, writable through
// their last byte, and given back.
TEST(LargeBlockTest, HugePageBlocksAreAlignedDistinctAndWritable)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    constexpr std::size_t kSizes[] = {kHugePage, 3 * kHugePage};
    std::vector<std::pair<char *, std::size_t>> blocks;
    for (std::size_t size : kSizes)
        for (int i = 0; i < 2; i++) {
            char *block = static_cast<char *>(MapHugePageBlock(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePage, 0u);
            // Fills the four blocks with 1, 2, 3 and 4. They are read back only when all are
            // filled, so a later block lying over an earlier one would show its number there.
            std::memset(block, int(blocks.size() + 1), size);
            blocks.emplace_back(block, size);
        }
    for (size_t i = 0; i < blocks.size(); i++) {
        const auto [block, size] = blocks[i];
        EXPECT_EQ(block[0], char(i + 1));
        EXPECT_EQ(block[size - 1], char(i + 1)) << "block " << i << " overlaps another";
    }
    for (const auto &[block, size] : blocks)
        UnmapHugePageBlock(block, size);
}

TEST(LargeImageTest, ImagesOfAnySizeTakeTheirFormatAndPixels)
{
    struct Case {
        int width, height;
        QImage::Format format;
    };
    // Small and large, 32-bit and 24-bit rows (these padded to 4 bytes).
    for (const Case c : {Case{3, 2, QImage::Format_RGB32}, Case{5, 3, QImage::Format_RGB888},
                         Case{1001, 800, QImage::Format_RGB32}, Case{1001, 800, QImage::Format_RGB888}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QImage image = LargeImage(c.width, c.height, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(image.format(), c.format);
        // A row of 5 pixels at 3 bytes takes 15 bytes and is padded to 16; one of 1001 takes 3003
        // and becomes 3004.
        EXPECT_EQ(image.bytesPerLine() % 4, 0);
        image.fill(Qt::blue);
        // The last pixel lies at the far end of the buffer, so a buffer or row length that is too
        // small would show here.
        image.setPixel(c.width - 1, c.height - 1, qRgb(10, 20, 30));
        QImage expected(c.width, c.height, c.format);
        expected.fill(Qt::blue);
        expected.setPixel(c.width - 1, c.height - 1, qRgb(10, 20, 30));
        EXPECT_EQ(image, expected);
    }
}

TEST(LargeImageTest, ACopyKeepsItsPixelsWhenTheOriginalIsDrawnOnOrGone)
{
    QImage original = LargeImage(1200, 1000, QImage::Format_RGB32);
    ASSERT_FALSE(original.isNull());
    original.fill(Qt::red);
    // The copy shares its pixels with the original until one of them is written to, so the green
    // fill must first give the original memory of its own.
    const QImage copy = original;
    original.fill(Qt::green);
    EXPECT_EQ(copy.pixel(600, 500), qRgb(255, 0, 0));
    EXPECT_EQ(original.pixel(600, 500), qRgb(0, 255, 0));
    // The copy is now the last holder of the red pixels, and they must live as long as it does.
    original = QImage();
    EXPECT_EQ(copy.pixel(1199, 999), qRgb(255, 0, 0));
}

TEST(LargeImageTest, SizesAndFormatsAnImageCannotHaveGiveANullImage)
{
    struct Case {
        int width, height;
        QImage::Format format;
    };
    // In the last case a single row would need about 8.6 billion bytes, more than an int can hold,
    // so the size must be refused before any pixel is touched.
    for (const Case c :
         {Case{0, 10, QImage::Format_RGB32}, Case{10, 0, QImage::Format_RGB32},
          Case{-1, 10, QImage::Format_RGB32}, Case{10, 10, QImage::Format_Invalid},
          Case{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), QImage::Format_RGB32}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_TRUE(LargeImage(c.width, c.height, c.format).isNull());
    }
}

} // namespace
