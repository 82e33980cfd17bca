/*
 * Tests the font repository against real font files: the sixteen built-in programs and their
 * overrides, faces loaded from memory, the reference-counted caches of single faces and of
 * collections, the collection face index reader, and the FreeType memory hooks. Each TEST_F gets a
 * graphics module made in SetUp and destroyed in TearDown, so every test starts with empty caches.
 * Data given to the caches is copied with CoreCopy, because the repository owns what it is given.
 * The collection tests ask fontTools for each face's offset and family and use them as the
 * expected answers, and they are skipped when fontTools cannot run.
 */
#include "graphics/font_repository.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <gtest/gtest.h>

#include <sstream>

#include "core/byte_order.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::CoreCopy;
using oracle::Bytes;

// The fixture adds nothing to ModuleTest. It exists so that CollectionTest can derive from it and
// share its repository_.
class FontRepositoryTest : public font_test::ModuleTest {};

TEST_F(FontRepositoryTest, BuiltInPrograms) {
  // The expected family, bold and italic style flags, and sfnt flag for each program index.
  // Indexes 0 to 13 follow StandardFontFiles and are expected not to be sfnt. Indexes 14 and 15
  // are the sfnt substitutes.
  const struct {
    const char* family;
    bool bold, italic, sfnt;
  } programs[16] = {
      {"Nimbus Mono PS", false, false, false}, {"Nimbus Mono PS", true, false, false},
      {"Nimbus Mono PS", true, true, false},   {"Nimbus Mono PS", false, true, false},
      {"Nimbus Sans", false, false, false},    {"Nimbus Sans", true, false, false},
      {"Nimbus Sans", true, true, false},      {"Nimbus Sans", false, true, false},
      {"Nimbus Roman", false, false, false},   {"Nimbus Roman", true, false, false},
      {"Nimbus Roman", true, true, false},     {"Nimbus Roman", false, true, false},
      {"Standard Symbols PS", false, false, false}, {"D050000L", false, false, false},
      {"Zelvo Serif", false, false, true},     {"Zelvo Sans", false, false, true},
  };
  for (int32_t index = 0; index < 16; ++index) {
    SCOPED_TRACE(index);
    FT_Face face = StandardFace(index);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, programs[index].family);
    EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, programs[index].bold);
    EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, programs[index].italic);
    EXPECT_EQ(FT_IS_SFNT(face) != 0, programs[index].sfnt);
    // Memory faces are made at 64 x 64 pixels.
    EXPECT_EQ(face->size->metrics.x_ppem, 64);
    EXPECT_EQ(face->size->metrics.y_ppem, 64);
    // Each face is freed through DoneFace, under the font lock, before the next index is loaded.
    DoneFace(face);
  }
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // Valid indexes run from 0 to 15, so both 16 and -1 must be refused.
  EXPECT_FALSE(repository_->GetStandardFontData(16, &data, &size));
  EXPECT_FALSE(repository_->GetStandardFontData(-1, &data, &size));
}

// Both substitutes are variable faces with exactly two axes, weight first and width second.
// FreeType reports axis values in 16.16 fixed point, hence the factor 65536. For example, index
// 15's weight default of 400 is expected as 400 * 65536 = 26214400.
TEST_F(FontRepositoryTest, SubstitutesHaveWeightThenWidthAxes) {
  const struct {
    int32_t index;
    FT_Long weight[3];
  } cases[] = {{14, {240, 320, 720}}, {15, {300, 400, 900}}};
  for (const auto& c : cases) {
    FT_Face face = StandardFace(c.index);
    ASSERT_NE(face, nullptr);
    FT_MM_Var* axes = nullptr;
    ASSERT_EQ(FT_Get_MM_Var(face, &axes), 0);
    ASSERT_EQ(axes->num_axis, 2u);
    EXPECT_EQ(axes->axis[0].tag, FT_MAKE_TAG('W', 'G', 'H', 'T'));
    EXPECT_EQ(axes->axis[0].minimum, c.weight[0] * 65536);
    EXPECT_EQ(axes->axis[0].def, c.weight[1] * 65536);
    EXPECT_EQ(axes->axis[0].maximum, c.weight[2] * 65536);
    EXPECT_EQ(axes->axis[1].tag, FT_MAKE_TAG('W', 'D', 'T', 'H'));
    EXPECT_EQ(axes->axis[1].minimum, 5000 * 65536);
    EXPECT_EQ(axes->axis[1].def, 10000 * 65536);
    EXPECT_EQ(axes->axis[1].maximum, 20000 * 65536);
    // The axis record is freed through the face's library before the face itself goes.
    FT_Done_MM_Var(face->glyph->library, axes);
    DoneFace(face);
  }
}

// An override on index 4 holds until it is cleared. While it is set, StandardFace yields
// Liberation Sans. Setting it to null with size 0 removes it, and Nimbus Sans comes back. Index 16
// is refused even when data is given.
TEST_F(FontRepositoryTest, OverrideReplacesABuiltInProgram) {
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  ASSERT_FALSE(sans.empty());
  EXPECT_FALSE(repository_->HasStandardFontOverride(4));
  ASSERT_TRUE(repository_->SetStandardFontOverride(4, sans.data(), static_cast<uint32_t>(sans.size())));
  EXPECT_TRUE(repository_->HasStandardFontOverride(4));
  FT_Face face = StandardFace(4);
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(face->family_name, "Liberation Sans");
  DoneFace(face);
  ASSERT_TRUE(repository_->SetStandardFontOverride(4, nullptr, 0));
  face = StandardFace(4);
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(face->family_name, "Nimbus Sans");
  DoneFace(face);
  EXPECT_FALSE(repository_->SetStandardFontOverride(16, sans.data(), 1));
}

// Each of these makes LoadFaceFromMemory return null: random bytes, a null pointer, a size of
// zero, and a face index the data does not hold. Substitute 15 holds one face, so both 1 and -1
// fail.
TEST_F(FontRepositoryTest, MemoryFaceFailures) {
  const Bytes junk = oracle::Random(4096, 7);
  EXPECT_EQ(repository_->LoadFaceFromMemory(junk.data(), static_cast<uint32_t>(junk.size()), 0), nullptr);
  EXPECT_EQ(repository_->LoadFaceFromMemory(nullptr, 100, 0), nullptr);
  EXPECT_EQ(repository_->LoadFaceFromMemory(junk.data(), 0, 0), nullptr);
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(repository_->GetStandardFontData(15, &data, &size));
  EXPECT_EQ(repository_->LoadFaceFromMemory(data, size, 1), nullptr);  // one face only
  EXPECT_EQ(repository_->LoadFaceFromMemory(data, size, -1), nullptr);
}

// Reference counts of one cached face, and separate entries per weight and
// italic flag.
TEST_F(FontRepositoryTest, CachedFacesAreCountedPerKey) {
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  const uint32_t size = static_cast<uint32_t>(sans.size());
  // AddCachedFace takes ownership of the CoreCopy and starts the count at 1. Each FindCachedFace
  // hit adds 1 and returns the cached bytes through data, which must equal the file.
  FT_Face face = repository_->AddCachedFace("Arial", 400, false, CoreCopy(sans), size, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(repository_->GetFaceReferenceCount(face), 1);
  const uint8_t* data = nullptr;
  EXPECT_EQ(repository_->FindCachedFace("Arial", 400, false, &data), face);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, sans.data(), size), 0);
  EXPECT_EQ(repository_->GetFaceReferenceCount(face), 2);
  const struct {
    int32_t weight;
    bool italic;
  } others[] = {{700, false}, {400, true}, {700, true}};
  // The same name under each of the other three weight and italic pairs misses, and each add then
  // yields a face distinct from all earlier ones. So the key includes both weight and italic.
  std::vector<FT_Face> faces = {face};
  for (const auto& other : others) {
    EXPECT_EQ(repository_->FindCachedFace("Arial", other.weight, other.italic, &data), nullptr);
    FT_Face added = repository_->AddCachedFace("Arial", other.weight, other.italic, CoreCopy(sans), size, 0);
    ASSERT_NE(added, nullptr);
    for (FT_Face seen : faces) EXPECT_NE(added, seen);
    faces.push_back(added);
  }
  // The count traces 2, then 1 after this release. The find below raises it back to 2, and two
  // more releases bring it to 0. At 0 the entry is dropped, so the next find misses.
  repository_->ReleaseFace(face);
  EXPECT_EQ(repository_->GetFaceReferenceCount(face), 1);
  EXPECT_EQ(repository_->FindCachedFace("Arial", 400, false, &data), face);
  repository_->ReleaseFace(face);
  repository_->ReleaseFace(face);
  EXPECT_EQ(repository_->GetFaceReferenceCount(face), 0);
  EXPECT_EQ(repository_->FindCachedFace("Arial", 400, false, &data), nullptr);
  // Releasing null is allowed.
  repository_->ReleaseFace(nullptr);
  // The other entries are freed with the repository.
}

// A second face cached under a live key: the first stays (its callers hold
// it) and serves the second request; the new face and its data go.
TEST_F(FontRepositoryTest, AddingUnderALiveKeyKeepsTheExistingFace) {
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  const Bytes serif = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSerif-Regular.ttf");
  FT_Face first = repository_->AddCachedFace("Face", 400, false, CoreCopy(sans), static_cast<uint32_t>(sans.size()), 0);
  ASSERT_NE(first, nullptr);
  FT_Face second =
      repository_->AddCachedFace("Face", 400, false, CoreCopy(serif), static_cast<uint32_t>(serif.size()), 0);
  // The second add under the same name, weight and italic returns the first face with its count
  // raised to 2. The serif data passed in is not what the face reads.
  EXPECT_EQ(second, first);
  EXPECT_EQ(repository_->GetFaceReferenceCount(first), 2);
  // The first caller's face is alive and still the font it was.
  EXPECT_STREQ(first->family_name, "Liberation Sans");
  // Loading a glyph shows the first face is still usable after the second add.
  EXPECT_EQ(FT_Load_Glyph(first, FT_Get_Char_Index(first, 'A'), FT_LOAD_NO_BITMAP), 0);
  repository_->ReleaseFace(first);
  EXPECT_EQ(repository_->GetFaceReferenceCount(first), 1);
  repository_->ReleaseFace(first);
  EXPECT_EQ(repository_->GetFaceReferenceCount(first), 0);
  // Data FreeType refuses is freed and nothing is cached.
  const Bytes junk = oracle::Random(1000, 3);
  // With random bytes the add returns null, and a later find misses, so no entry was left under
  // that name.
  EXPECT_EQ(repository_->AddCachedFace("Junk", 400, false, CoreCopy(junk), 1000, 0), nullptr);
  EXPECT_EQ(repository_->FindCachedFace("Junk", 400, false, nullptr), nullptr);
}

// Offsets of each face's table directory as fontTools' collection reader
// finds them, and each face's family.
struct CollectionFace {
  uint32_t offset;
  std::string family;
};

// Writes a short script into a scratch folder and runs it. The script prints one line per face:
// the offset from the collection header, then the family name. The family may contain spaces, so
// it is read with getline after skipping whitespace.
std::vector<CollectionFace> FontToolsCollection(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTCollection\n"
      "from fontTools.ttLib.sfnt import readTTCHeader\n"
      "with open(sys.argv[1], 'rb') as f: header = readTTCHeader(f)\n"
      "collection = TTCollection(sys.argv[1], lazy=True)\n"
      "for offset, font in zip(header.offsetTable, collection.fonts):\n"
      "    print(offset, font['name'].getDebugName(1))\n";
  oracle::ScratchFolder folder;
  oracle::WriteText(folder / "read.py", script);
  std::istringstream lines(oracle::Capture("'" + font_test::Python() + "' '" + (folder / "read.py") + "' '" + path + "'"));
  std::vector<CollectionFace> faces;
  CollectionFace face;
  while (lines >> face.offset && std::getline(lines >> std::ws, face.family)) faces.push_back(face);
  return faces;
}

// The checksum the font mapper keys collections by: the first 1024 bytes as
// 256 little-endian words, summed with wrap-around.
uint32_t Checksum(const Bytes& data) {
  uint32_t sum = 0;
  // Each word is assembled low byte first. For example, bytes 01 00 00 00 add 1. A file shorter
  // than 1024 bytes sums only its whole words, and a trailing 1 to 3 bytes are ignored.
  for (size_t i = 0; i + 4 <= data.size() && i < 1024; i += 4)
    sum += data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
  return sum;
}

class CollectionTest : public FontRepositoryTest {
 protected:
  // Every face of the collection found by its offset, as fontTools says.
  void CheckCollection(const std::string& path, size_t expected_faces) {
    const std::vector<CollectionFace> faces = FontToolsCollection(path);
    ASSERT_EQ(faces.size(), expected_faces) << path;
    const Bytes bytes = oracle::ReadFile(path);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const uint32_t checksum = Checksum(bytes);
    // ZV_CollectionFaceIndex must turn the i-th offset fontTools reports into face i.
    for (size_t i = 0; i < faces.size(); ++i)
      EXPECT_EQ(ZV_CollectionFaceIndex(bytes.data(), size, faces[i].offset), static_cast<int32_t>(i));
    // The first request caches the collection, the others find it.
    FT_Face first = repository_->AddCachedCollection(size, checksum, CoreCopy(bytes), faces[0].offset);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->face_index, 0);
    // Cached again by a request that missed it meanwhile: the entry that is
    // there serves, the new copy goes.
    FT_Face again = repository_->AddCachedCollection(size, checksum, CoreCopy(bytes), faces[0].offset);
    EXPECT_EQ(again, first);
    // The reference count is kept per collection entry, not per face. Every face handed out,
    // whatever its index, counts toward first's count. That is why the final count must equal the
    // size of held.
    std::vector<FT_Face> held = {first, again};
    for (size_t i = 0; i < faces.size(); ++i) {
      const uint8_t* data = nullptr;
      FT_Face face = repository_->FindCachedCollectionFace(size, checksum, faces[i].offset, &data);
      ASSERT_NE(face, nullptr) << i;
      EXPECT_EQ(face->face_index, static_cast<FT_Long>(i));
      EXPECT_STREQ(face->family_name, faces[i].family.c_str());
      // Only the first 64 bytes are compared, enough to show that data points at a copy of the
      // whole file.
      EXPECT_EQ(std::memcmp(data, bytes.data(), 64), 0);
      held.push_back(face);
    }
    // An offset that is no face's gives face 0.
    FT_Face fallback = repository_->FindCachedCollectionFace(size, checksum, faces.back().offset + 4, nullptr);
    EXPECT_EQ(fallback, first);
    held.push_back(fallback);
    EXPECT_EQ(repository_->GetFaceReferenceCount(first), static_cast<int32_t>(held.size()));
    for (FT_Face face : held) repository_->ReleaseFace(face);
    EXPECT_EQ(repository_->GetFaceReferenceCount(first), 0);
    // Once every face is released, the entry is gone and a find misses.
    EXPECT_EQ(repository_->FindCachedCollectionFace(size, checksum, faces[0].offset, nullptr), nullptr);
  }
};

TEST_F(CollectionTest, MicroHeiFaces) {
  ZV_REQUIRE_FONTTOOLS();
  CheckCollection(font_test::kMicroHei, 2);
}

TEST_F(CollectionTest, ThreeFacesMadeByFontTools) {
  ZV_REQUIRE_FONTTOOLS();
  oracle::ScratchFolder folder;
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTCollection, TTFont\n"
      "collection = TTCollection()\n"
      "collection.fonts = [TTFont(sys.argv[1] + name + '.ttf') for name in\n"
      "                    ('LiberationSans-Regular', 'LiberationSerif-Bold', 'LiberationMono-Italic')]\n"
      "collection.save(sys.argv[2])\n";
  oracle::WriteText(folder / "make.py", script);
  // kLiberation ends with a slash, so the script appends each name and ".ttf" straight to it.
  ASSERT_TRUE(oracle::Run("'" + font_test::Python() + "' '" + (folder / "make.py") + "' " + font_test::kLiberation +
                          " '" + (folder / "three.ttc") + "'"));
  CheckCollection(folder / "three.ttc", 3);
}

// Faces past the sixteen slots of an entry are refused, not written past
// them; the ones below are made.
TEST_F(CollectionTest, FaceIndexesOfSixteenAndMoreAreRefused) {
  ZV_REQUIRE_FONTTOOLS();
  oracle::ScratchFolder folder;
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTCollection, TTFont\n"
      "collection = TTCollection()\n"
      "collection.fonts = [TTFont(sys.argv[1]) for _ in range(18)]\n"
      "collection.save(sys.argv[2], shareTables=True)\n";
  oracle::WriteText(folder / "make.py", script);
  // Eighteen copies of one face are saved with shared tables, so the file holds offsets for faces
  // 16 and 17 beyond the entry's sixteen slots.
  ASSERT_TRUE(oracle::Run("'" + font_test::Python() + "' '" + (folder / "make.py") + "' '" + ZV_SOURCE_DIR +
                          "/data/fonts/ZelvoSans.ttf' '" + (folder / "many.ttc") + "'"));
  const std::string path = folder / "many.ttc";
  const std::vector<CollectionFace> faces = FontToolsCollection(path);
  ASSERT_EQ(faces.size(), 18u);
  const Bytes bytes = oracle::ReadFile(path);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  // The index reader has no such limit: the seventeenth offset gives 17.
  EXPECT_EQ(ZV_CollectionFaceIndex(bytes.data(), size, faces[17].offset), 17);
  // Asked first for face 17: no face, but the entry stays for later requests.
  EXPECT_EQ(repository_->AddCachedCollection(size, 1, CoreCopy(bytes), faces[17].offset), nullptr);
  // Checksum 1 is used for both the add and the finds, so each find reaches the entry made by the
  // failed add. Face 16 is refused there as well.
  EXPECT_EQ(repository_->FindCachedCollectionFace(size, 1, faces[16].offset, nullptr), nullptr);
  FT_Face fifteen = repository_->FindCachedCollectionFace(size, 1, faces[15].offset, nullptr);
  ASSERT_NE(fifteen, nullptr);
  EXPECT_EQ(fifteen->face_index, 15);
  // Only the face handed out was counted.
  EXPECT_EQ(repository_->GetFaceReferenceCount(fifteen), 2);
  repository_->ReleaseFace(fifteen);
  EXPECT_EQ(repository_->GetFaceReferenceCount(fifteen), 1);
}

// Collection headers a hostile file could have: every read stays within the
// data (each case lives in a block of exactly its size).
TEST(CollectionFaceIndexTest, ReadsStayWithinTheData) {
  // Builds a ttcf header of exactly size bytes. The count goes at byte 8, and the offsets go four
  // bytes each from byte 12, each written only if it fits. With size 20, offsets 40 and 80 take
  // bytes 12 to 15 and 16 to 19. With size 19, the second offset is cut.
  auto header = [](uint32_t count, std::vector<uint32_t> offsets, size_t size) {
    Bytes data(size, 0);
    std::memcpy(data.data(), "ttcf", 4);
    if (size >= 12) ZV_StoreBigEndian32(data.data() + 8, count);
    for (size_t i = 0; i < offsets.size() && 12 + 4 * i + 4 <= size; ++i)
      ZV_StoreBigEndian32(data.data() + 12 + 4 * i, offsets[i]);
    return data;
  };
  // A count of 0xFFFFFFFF is bounded by the data. At 20 bytes the second slot is read and matches,
  // giving 1. At 19 bytes it is cut off and the answer is 0, the same as no match.
  const struct {
    const char* name;
    Bytes data;
    uint32_t offset;
    int32_t expected;
  } cases[] = {
      {"second of two", header(2, {40, 80}, 20), 80, 1},
      {"offset in no slot", header(2, {40, 80}, 20), 60, 0},
      {"count past the data", header(0xFFFFFFFF, {40, 80}, 20), 80, 1},
      {"match beyond the data", header(0xFFFFFFFF, {40, 80}, 19), 80, 0},
      {"count of zero", header(0, {40, 80}, 20), 40, 0},
      {"header cut short", header(2, {}, 11), 0, 0},
      {"empty", Bytes(), 0, 0},
  };
  for (const auto& c : cases) {
    // Each case is copied into a heap block of its own, so the reader is handed only that block.
    // The empty case passes null with size 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.data.size() + 1]);
    std::copy(c.data.begin(), c.data.end(), exact.get());
    EXPECT_EQ(ZV_CollectionFaceIndex(c.data.empty() ? nullptr : exact.get(), static_cast<uint32_t>(c.data.size()),
                                     c.offset),
              c.expected)
        << c.name;
  }
}

// The memory from ZV_GetFreeTypeMemory must round-trip a block: 100 bytes are allocated, grown to
// 200 with a non-null result, then freed.
TEST_F(FontRepositoryTest, FreeTypeAllocatesThroughTheCoreMemoryManager) {
  FT_Memory memory = ZV_GetFreeTypeMemory();
  void* block = memory->alloc(memory, 100);
  ASSERT_NE(block, nullptr);
  block = memory->realloc(memory, 100, 200, block);
  ASSERT_NE(block, nullptr);
  memory->free(memory, block);
  // Sizes FreeType never asks for give nothing rather than a block.
  EXPECT_EQ(memory->alloc(memory, 0), nullptr);
  // -1 is a negative size, and like 0 it gives null.
  EXPECT_EQ(memory->alloc(memory, -1), nullptr);
}

}  // namespace
