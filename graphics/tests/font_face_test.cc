#include "graphics/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::CountingFile;
using oracle::Bytes;

class FontFaceTest : public font_test::ModuleTest {};

Bytes Liberation(const char* name) { return oracle::ReadFile(std::string(font_test::kLiberation) + name + ".ttf"); }

TEST_F(FontFaceTest, LoadsFromAFileThroughItsReads) {
  const struct {
    const char* file;
    const char* family;
    bool fixed, bold, italic;
  } cases[] = {
      {"LiberationMono-Regular", "Liberation Mono", true, false, false},
      {"LiberationSans-BoldItalic", "Liberation Sans", false, true, true},
      {"LiberationSerif-Bold", "Liberation Serif", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CountingFile file(Liberation(c.file));
    CZV_FontFace face;
    ASSERT_TRUE(face.LoadFromFile(&file));
    EXPECT_GT(file.reads, 0);
    EXPECT_EQ(face.GetFamilyName(), CZV_String8(c.family));
    EXPECT_TRUE(face.IsSfnt());
    EXPECT_EQ(face.IsFixedWidth(), c.fixed);
    EXPECT_EQ(face.IsBold(), c.bold);
    EXPECT_EQ(face.IsItalic(), c.italic);
    // Stream faces are made at 0 x 64 pixels.
    EXPECT_EQ(face.GetFace()->size->metrics.y_ppem, 64);
  }
}

TEST_F(FontFaceTest, RefusedFileLeavesNoFace) {
  CountingFile junk(oracle::Random(5000, 11));
  CZV_FontFace face;
  EXPECT_FALSE(face.LoadFromFile(&junk));
  EXPECT_EQ(face.GetFace(), nullptr);
  CountingFile empty{Bytes()};
  EXPECT_FALSE(face.LoadFromFile(&empty));
  EXPECT_FALSE(face.LoadFromFile(nullptr));
}

TEST_F(FontFaceTest, StreamReadOfNothingReadsNothing) {
  CountingFile file(Bytes(100, 7));
  FT_StreamRec stream = {};
  stream.descriptor.pointer = &file;
  unsigned char buffer[8] = {};
  EXPECT_EQ(FontStream_Read(&stream, 10, buffer, 0), 0u);
  EXPECT_EQ(file.reads, 0);
  EXPECT_EQ(FontStream_Read(&stream, 10, buffer, 8), 8u);
  EXPECT_EQ(buffer[7], 7);
  EXPECT_EQ(FontStream_Read(&stream, 96, buffer, 8), 0u);  // past the end
  EXPECT_EQ(FontStream_Read(&stream, 0x80000000ul, buffer, 8), 0u);
}

// A face whose style flags lack italic but whose style name is "Bold
// Italic" is italic.
TEST_F(FontFaceTest, ItalicByStyleName) {
  Bytes bytes = Liberation("LiberationSans-BoldItalic");
  // Clear the italic and oblique bits of OS/2 fsSelection and of head
  // macStyle, which FreeType's style flags come from.
  const uint16_t tables = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  for (uint16_t i = 0; i < tables; ++i) {
    const uint8_t* record = bytes.data() + 12 + 16 * i;
    const uint32_t offset = ZV_LoadBigEndian32(record + 8);
    if (std::memcmp(record, "OS/2", 4) == 0) bytes[offset + 63] &= static_cast<uint8_t>(~0x01), bytes[offset + 62] &= ~0x02;
    if (std::memcmp(record, "head", 4) == 0) bytes[offset + 45] &= static_cast<uint8_t>(~0x02);
  }
  CountingFile file(bytes);
  CZV_FontFace face;
  ASSERT_TRUE(face.LoadFromFile(&file));
  EXPECT_FALSE(face.GetFace()->style_flags & FT_STYLE_FLAG_ITALIC);
  EXPECT_STREQ(face.GetFace()->style_name, "Bold Italic");
  EXPECT_TRUE(face.IsItalic());
  EXPECT_TRUE(face.IsBold());
}

TEST_F(FontFaceTest, FaceWithoutFontProgram) {
  CZV_FontFace face;
  EXPECT_FALSE(face.IsSfnt());
  EXPECT_FALSE(face.IsItalic());
  EXPECT_FALSE(face.IsBold());
  EXPECT_FALSE(face.IsFixedWidth());
  EXPECT_TRUE(face.GetFamilyName().IsEmpty());
  EXPECT_EQ(face.GetGlyphPath(36, 0), nullptr);
  ZV_SubstRecord* record = new ZV_SubstRecord;
  record->family = "Zelvo Sans";
  face.SetSubstRecord(record);
  EXPECT_EQ(face.GetFamilyName(), CZV_String8("Zelvo Sans"));
}

// What the destructor does with the FreeType face: a cached one goes back to
// the repository, any other is released.
TEST_F(FontFaceTest, DestructionReleasesTheFaceByItsOwner) {
  const Bytes sans = Liberation("LiberationSans-Regular");
  const uint32_t size = static_cast<uint32_t>(sans.size());
  FT_Face cached = repository_->AddCachedFace("Sans", 400, false, font_test::CoreCopy(sans), size, 0);
  ASSERT_NE(cached, nullptr);
  ASSERT_EQ(repository_->FindCachedFace("Sans", 400, false, nullptr), cached);
  {
    CZV_FontFace face;
    face.SetFace(cached, true);
    face.SetSubstRecord(new ZV_SubstRecord);
    face.SetFontData(font_test::CoreCopy(sans));
  }
  EXPECT_EQ(repository_->GetFaceReferenceCount(cached), 1);
  {
    // The own-face flag releases even a cached face directly (the entry keeps
    // its count; it is not the cache's face any more).
    CZV_FontFace face;
    face.SetFace(repository_->LoadFaceFromMemory(sans.data(), size, 0), true);
    face.SetOwnFace(true);
  }
  // An external face leaves its buffer to the external handler.
  CZV_FontFace* external = new CZV_FontFace;
  external->GetDataBuffer().AppendBlock("font", 4);
  uint8_t* buffer = external->GetDataBuffer().GetBuffer();
  external->SetExternal(true);
  delete external;
  EXPECT_EQ(std::memcmp(buffer, "font", 4), 0);  // not freed
  ZV_Release(buffer, 0);
  repository_->ReleaseFace(cached);
  EXPECT_EQ(repository_->GetFaceReferenceCount(cached), 0);
}

}  // namespace
