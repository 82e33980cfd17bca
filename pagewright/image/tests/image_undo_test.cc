// Undo snapshots of the working image: rows of a rectangle kept in memory up
// to 5 MB and in exclusive temporary files above, swapped in by undo and redo.
#include "pagewright/image/image_undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pagewright/image/image_object.h"
#include "pagewright/image/tests/image_fixture.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using ImageUndoTest = testing::ImageTest;

// Tests compare snapshot file names as narrow strings against paths built from folder_.
std::string Narrow(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

// A folder of its own under the test's temporary folder, with a separator.
std::string MakeFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so the name it creates is unique under the
  // test's temporary folder.
  std::string folder = ::testing::TempDir() + "image_undo_XXXXXX";
  // An empty result means mkdtemp failed; SetUp checks for this.
  if (mkdtemp(folder.data()) == nullptr) return std::string();
  // The trailing separator lets callers append a file name directly, as the prefix check in the
  // numbered-files test does.
  return folder + "/";
}

// Fails the test, but still returns the object, unless CreateBlank reports 1.
std::unique_ptr<CIE_ImageObject> Blank(int32_t width, int32_t height, int32_t format = kFormatRgb) {
  auto image = std::make_unique<CIE_ImageObject>();
  EXPECT_EQ(image->CreateBlank(width, height, format, nullptr, 0), 1);
  return image;
}

// Every byte of the image set from its position, so that moved rows show.
void Paint(CIE_ImageObject* image, uint8_t seed) {
  // The bytes cover pitch times height, padding included. i * 7 + seed wraps modulo 256, so
  // neighbouring bytes differ and a row restored to the wrong place is caught.
  uint8_t* bytes = image->GetBuffer();
  const size_t size = static_cast<size_t>(image->GetPitch()) * image->GetHeight();
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
}

// Copies the whole buffer, padding included, so comparisons also catch writes past the pixels of a
// row.
std::vector<uint8_t> Bytes(const CIE_ImageObject& image) {
  const uint8_t* bytes = image.GetBuffer();
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(image.GetPitch()) * image.GetHeight());
}

// Records live on the heap and go through Release, as the host's do.
struct Released {
  // The deleter calls Release, so a Record going out of scope frees the snapshot. Resetting one is
  // how a test deletes its files.
  void operator()(CIEModuleUndo* record) const { record->Release(); }
};
using Record = std::unique_ptr<CIEModuleUndo, Released>;
// All four constructor arguments are null, so these records belong to no module and no edit.
Record NewRecord() { return Record(new CIEModuleUndo(nullptr, nullptr, nullptr, nullptr)); }

class SnapshotTest : public ImageUndoTest {
 protected:
  // The temporary folder is redirected before any record is made, so every snapshot file lands in
  // folder_.
  void SetUp() override {
    ImageUndoTest::SetUp();
    folder_ = MakeFolder();
    ASSERT_FALSE(folder_.empty());
    CIEModuleUndo::SetTempFolderForTesting(platform::Utf16FromUtf8(folder_));
  }
  void TearDown() override {
    // The folder setting is cleared before folder_ is removed, so later tests do not write into a
    // deleted folder.
    CIEModuleUndo::SetTempFolderForTesting(u"");
    // rm -rf also removes the pipes, links and leftover numbered files the tests create.
    std::system(("rm -rf '" + folder_ + "'").c_str());
    ImageUndoTest::TearDown();
  }
  std::string folder_;
};

// Kinds 10, 26 and -1 map to 0, as do the gaps and ends of the range. Named kinds map to their
// ids.
TEST(ImageUndoTitleTest, KindsMapToTheirTextsAndKindTenHasNone) {
  EXPECT_EQ(ImageUndoTitleId(kImageUndoErase), 7113);
  EXPECT_EQ(ImageUndoTitleId(kImageUndoFlipHorizontal), 7122);
  EXPECT_EQ(ImageUndoTitleId(10), 0);
  EXPECT_EQ(ImageUndoTitleId(kImageUndoVivify), 7123);
  EXPECT_EQ(ImageUndoTitleId(kImageUndoPaste), 7136);
  EXPECT_EQ(ImageUndoTitleId(kImageUndoEditImage), 7137);
  EXPECT_EQ(ImageUndoTitleId(26), 0);
  EXPECT_EQ(ImageUndoTitleId(-1), 0);
}

TEST_F(SnapshotTest, SmallChangesStayInMemoryUpToTheLimitInclusive) {
  auto image = Blank(300, 200);
  Paint(image.get(), 1);
  Record record = NewRecord();
  // The rectangle (10, 20)-(110, 70) is 100 by 50 pixels at 3 bytes each, which gives 15000 bytes.
  // That is under the limit, so it has a buffer and no file.
  record->CaptureRect(image.get(), 10, 20, 110, 70, kSnapshotBefore);
  EXPECT_EQ(record->before().size, 15000);
  EXPECT_NE(record->before().buffer, nullptr);
  EXPECT_TRUE(record->before().file.empty());

  std::vector<uint8_t> limit(static_cast<size_t>(kSnapshotMemoryLimit), 5);
  // Exactly kSnapshotMemoryLimit bytes (5242880) still stays in memory, so the limit is inclusive.
  // The rectangle is only recorded with the bytes.
  record->StoreSnapshot(limit.data(), kSnapshotMemoryLimit, platform::Rect{0, 0, 1024, 1280}, kSnapshotAfter);
  EXPECT_EQ(record->after().size, 5242880);
  EXPECT_NE(record->after().buffer, nullptr);
  EXPECT_TRUE(record->after().file.empty());
}

TEST_F(SnapshotTest, LargeChangesGoToNumberedFilesDeletedWithTheRecord) {
  auto image = Blank(1300, 1400);
  Paint(image.get(), 2);
  const std::vector<uint8_t> painted = Bytes(*image);
  Record first = NewRecord();
  first->CaptureRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  // 1300 × 1400 × 3 = 5460000 bytes, more than 5242880, so the snapshot is written to a file and
  // keeps no buffer.
  ASSERT_EQ(first->before().size, 5460000);
  EXPECT_EQ(first->before().buffer, nullptr);
  const std::string name = Narrow(first->before().file);
  const std::string prefix = folder_ + "ZelvoImageEditorTempData_";
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
  // atoi reads the decimal number after the prefix and stops at ".tmp". The next line then checks
  // that the name is exactly prefix, number, ".tmp".
  const int number = std::atoi(name.c_str() + prefix.size());
  EXPECT_EQ(name, prefix + std::to_string(number) + ".tmp");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5460000);
  // The snapshot file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Record second = NewRecord();
  second->CaptureRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  // A second large capture takes the next number after the first.
  EXPECT_EQ(Narrow(second->before().file), prefix + std::to_string(number + 1) + ".tmp");

  // The file's bytes come back whole.
  Paint(image.get(), 99);
  // The image is repainted with another seed first, so only a read back from the file can bring
  // back the painted bytes.
  first->RestoreRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  EXPECT_EQ(Bytes(*image), painted);

  first.reset();
  // Releasing the record deletes its file.
  EXPECT_NE(stat(name.c_str(), &st), 0);
}

TEST_F(SnapshotTest, NamesTakenByAnotherProcessAreSkippedAndLeftAlone) {
  // Another instance's snapshots under the next names.
  for (int i = 0; i < 100; ++i) {
    // Names 0 to 99 are taken by plain files of another process. Their contents are checked
    // afterwards to show they were not written.
    std::ofstream(folder_ + "ZelvoImageEditorTempData_" + std::to_string(i) + ".tmp") << "other " << i;
  }
  // And one name that is a link to a file elsewhere.
  const std::string victim = folder_ + "victim";
  std::ofstream(victim) << "keep";
  // Name 100 is a symbolic link to victim. Opening it without exclusive creation would overwrite
  // "keep".
  ASSERT_EQ(symlink(victim.c_str(), (folder_ + "ZelvoImageEditorTempData_100.tmp").c_str()), 0);

  // One byte over the limit forces a file.
  std::vector<uint8_t> bytes(static_cast<size_t>(kSnapshotMemoryLimit) + 1, 9);
  Record record = NewRecord();
  record->StoreSnapshot(bytes.data(), static_cast<int32_t>(bytes.size()), platform::Rect{0, 0, 1, 1},
                        kSnapshotBefore);
  const std::string name = Narrow(record->before().file);
  ASSERT_FALSE(name.empty());
  // The offset 25 skips the prefix spelled out in the numbered-files test. Names 0 to 100 all
  // exist, so the chosen number must be greater than 100.
  const int number = std::atoi(name.c_str() + folder_.size() + 25);
  EXPECT_GT(number, 100) << name;
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(folder_ + "ZelvoImageEditorTempData_" + std::to_string(i) + ".tmp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "other " + std::to_string(i));
  }
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep");
}

TEST_F(SnapshotTest, WithoutAWritableFolderTheSnapshotStaysInMemory) {
  // The folder does not exist, so no file can be created. The large snapshot falls back to memory
  // and still restores.
  CIEModuleUndo::SetTempFolderForTesting(platform::Utf16FromUtf8(folder_ + "missing/"));
  auto image = Blank(1300, 1400);
  Paint(image.get(), 3);
  const std::vector<uint8_t> painted = Bytes(*image);
  Record record = NewRecord();
  record->CaptureRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  EXPECT_TRUE(record->before().file.empty());
  ASSERT_NE(record->before().buffer, nullptr);
  Paint(image.get(), 4);
  record->RestoreRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  EXPECT_EQ(Bytes(*image), painted);
}

TEST_F(SnapshotTest, AFileCutShortRestoresNothing) {
  auto image = Blank(1300, 1400);
  Paint(image.get(), 5);
  Record record = NewRecord();
  record->CaptureRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  const std::string name = Narrow(record->before().file);
  ASSERT_FALSE(name.empty());
  // Cutting the file to 1000 of its 5460000 bytes makes the read come up short. The restore must
  // then leave the current pixels untouched rather than apply part of the file.
  ASSERT_EQ(truncate(name.c_str(), 1000), 0);
  Paint(image.get(), 6);
  const std::vector<uint8_t> current = Bytes(*image);
  record->RestoreRect(image.get(), 0, 0, 1300, 1400, kSnapshotBefore);
  EXPECT_EQ(Bytes(*image), current);
}

TEST_F(SnapshotTest, UndoAndRedoSwapTheRectangleBackAndForth) {
  // Each pixel format is run, so row offsets are computed with each size from BytesPerPixel.
  for (int32_t format : {kFormatRgb, kFormat8Bit, kFormatArgb}) {
    SCOPED_TRACE(format);
    auto image = Blank(40, 30, format);
    Paint(image.get(), 7);
    const std::vector<uint8_t> before = Bytes(*image);
    Record record = NewRecord();
    record->CaptureRect(image.get(), 5, 6, 25, 16, kSnapshotBefore);
    // The change: bytes inside the rectangle only.
    const int32_t pixel = BytesPerPixel(format);
    for (int32_t y = 6; y < 16; ++y) {
      // XOR with 0x5A flips bytes of columns 5 to 24 and rows 6 to 15 only, matching the captured
      // rectangle.
      for (int32_t x = 5 * pixel; x < 25 * pixel; ++x) image->GetBuffer()[y * image->GetPitch() + x] ^= 0x5A;
    }
    const std::vector<uint8_t> after = Bytes(*image);

    // SwapInBefore writes the before bytes back and keeps the current rectangle as after. Before
    // is then empty and after holds 20 × 10 pixels. The later swaps move the bytes back and forth
    // the same way.
    record->SwapInBefore(image.get());
    EXPECT_EQ(Bytes(*image), before);
    EXPECT_EQ(record->before().size, 0);
    EXPECT_EQ(record->after().size, 20 * 10 * pixel);
    record->SwapInAfter(image.get());
    EXPECT_EQ(Bytes(*image), after);
    EXPECT_EQ(record->after().size, 0);
    record->SwapInBefore(image.get());
    EXPECT_EQ(Bytes(*image), before);
  }
}

TEST_F(SnapshotTest, RectanglesAreClippedToTheImageAsItIsNow) {
  auto image = Blank(20, 20);
  Paint(image.get(), 8);
  const std::vector<uint8_t> painted = Bytes(*image);
  Record record = NewRecord();
  // Partly outside: only the part inside is kept.
  record->CaptureRect(image.get(), -5, -5, 30, 10, kSnapshotBefore);
  // Capturing (-5, -5)-(30, 10) on a 20 × 20 image clips to (0, 0)-(20, 10), which is 20 × 10 × 3
  // = 600 bytes.
  EXPECT_EQ(record->before().size, 20 * 10 * 3);
  EXPECT_EQ(record->before().rect.left, 0);
  EXPECT_EQ(record->before().rect.right, 20);

  // A smaller image (after a Replace) gets only what lies inside it.
  auto smaller = Blank(8, 4);
  // Restoring into an 8 × 4 image clips again. Each of its 4 rows takes the first 24 bytes of the
  // same row of the snapshot.
  record->RestoreRect(smaller.get(), -5, -5, 30, 10, kSnapshotBefore);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 8 * 3; ++x) {
      // The painted image's pitch is 60 bytes: 20 pixels of 3 bytes, already a multiple of 4.
      ASSERT_EQ(smaller->GetBuffer()[y * smaller->GetPitch() + x], painted[static_cast<size_t>(y) * 60 + x]);
    }
  }
  // Nothing at all inside: nothing is kept.
  Record outside = NewRecord();
  outside->CaptureRect(image.get(), 30, 30, 40, 40, kSnapshotBefore);
  EXPECT_EQ(outside->before().size, 0);
  // A null image captures nothing. The record does not keep the size left by the previous capture.
  outside->CaptureRect(nullptr, 0, 0, 5, 5, kSnapshotBefore);
  EXPECT_EQ(outside->before().size, 0);
}

TEST_F(SnapshotTest, AnInvalidSnapshotOrAnotherPixelSizeLeavesThePixels) {
  auto image = Blank(10, 10);
  Paint(image.get(), 9);
  Record record = NewRecord();
  record->CaptureRect(image.get(), 0, 0, 10, 10, kSnapshotBefore);
  // An 8-bit image of the same size would read the rows wrongly.
  auto grey = Blank(10, 10, kFormat8Bit);
  const std::vector<uint8_t> grey_bytes = Bytes(*grey);
  // The grey image has 1 byte per pixel against the snapshot's 3. The restore is refused, and the
  // grey bytes stay as they were.
  record->RestoreRect(grey.get(), 0, 0, 10, 10, kSnapshotBefore);
  EXPECT_EQ(Bytes(*grey), grey_bytes);
  // Restoring the snapshot not taken changes nothing either.
  Paint(image.get(), 10);
  const std::vector<uint8_t> current = Bytes(*image);
  // Only before was captured. Restoring after, which was never taken, leaves the image alone.
  record->RestoreRect(image.get(), 0, 0, 10, 10, kSnapshotAfter);
  EXPECT_EQ(Bytes(*image), current);
}

TEST(ImageUndoRecordTest, APixelRecordOutsideItsEditDoesNothing) {
  // No module, no edit: the record is not the running edit's.
  Record record = NewRecord();
  // Without a module the record is not the running edit's. The test only requires that Undo and
  // Redo return.
  EXPECT_FALSE(record->IsCurrent());
  record->Undo();
  record->Redo();
}

}  // namespace
}  // namespace pagewright
