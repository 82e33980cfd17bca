// The system font info over the GDI stand-in and the font mapper, with the
// catalogue's faces present and taken away.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font_mapper.h"
#include "graphics/font_names.h"
#include "graphics/tests/font_fixtures.h"
#include "graphics/win32_font_info.h"
#include "platform/codepage.h"
#include "platform/font_catalogue.h"
#include "platform/gdi_font.h"

namespace {

std::string FaceOf(CWin32FontInfo* info, ZV_SystemFont font) {
  CZV_String8 name;
  if (!info->GetFaceName(font, name)) return "";
  return name.c_str();
}

// The module, with the process's catalogue restored after each test.
class FontMapperTest : public font_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    mapper_ = repository_->GetFontMapper();
    ASSERT_NE(mapper_, nullptr);
    info_ = static_cast<CWin32FontInfo*>(mapper_->GetSystemFontInfo());
    ASSERT_NE(info_, nullptr);
  }
  void TearDown() override {
    ModuleTest::TearDown();
    platform::FontCatalogue::System().LoadSystemFaces();
    platform::SetAnsiCodePage(0);
  }

  struct Mapped {
    std::string face;  // empty: no font
    int32_t weight;
    bool italic;
    int32_t exact;
  };
  Mapped Map(int32_t weight, bool italic, int32_t charset, int32_t pitch, const char* name) {
    Mapped out{"", 0, false, 0};
    ZV_SystemFont font = info_->MapFont(weight, italic, charset, pitch, name, &out.exact);
    if (!font) return out;
    out.face = FaceOf(info_, font);
    const platform::GdiFontRequest& request = static_cast<platform::GdiFont*>(font)->request();
    out.weight = request.weight;
    out.italic = request.italic != 0;
    info_->DeleteFont(font);
    return out;
  }

  CZV_FontMapper* mapper_ = nullptr;
  CWin32FontInfo* info_ = nullptr;
};

TEST_F(FontMapperTest, MapFontRules) {
  struct Case {
    int32_t weight;
    bool italic;
    int32_t charset, pitch;
    const char* name;
    const char* face;  // "" for null
    int32_t weight_made;
    bool italic_made;
    int32_t exact;
  } cases[] = {
      {400, false, 0, 0, "Helvetica-BoldOblique", "Arial", 700, true, 1},
      {400, false, 0, 0, "Times-Roman", "Times New Roman", 400, false, 1},
      {700, true, 0, 0, "Courier", "Courier New", 400, false, 1},
      {400, false, 0, 0, "courier new", "Courier New", 400, false, 0},
      {400, false, 0, 0, "COURIER NEW", "Courier New", 400, false, 0},
      {400, false, 0, 0, "No Such Face", "", 0, false, 0},
      {400, false, 2, 0, "No Such Face", "", 0, false, 0},
      // Japanese: the rule's face, the request's pitch deciding.
      {400, false, 128, 0, "Ryumin", "MS PMincho", 400, false, 0},
      {700, false, 128, 0, "Ryumin", "MS PGothic", 700, false, 0},
      {700, false, 128, 0x10, "Ryumin", "MS PMincho", 700, false, 0},
      {400, false, 128, 0, "HeiseiKakuGothic", "MS Gothic", 400, false, 0},
      {400, false, 128, 0, "FooPGothic", "MS PGothic", 400, false, 0},
      {400, false, 128, 0, "Foo UI Gothic", "MS UI Gothic", 400, false, 0},
      {400, false, 128, 0, "HGMaruGothicMPRO", "MS PGothic", 400, false, 0},
      {400, false, 128, 0, "FooMincho", "MS Mincho", 400, false, 0},
      {400, false, 128, 0, "FooPMincho", "MS PMincho", 400, false, 0},
      {700, false, 128, 0, "heiseimin-w3", "MS Mincho", 700, false, 0},
      {700, false, 128, 0, "Jun101-Light", "MS Gothic", 700, false, 0},
      {400, false, 128, 0, "\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "MS PGothic", 400, false, 0},
      // Simplified Chinese.
      {600, false, 134, 0, "Song", "SimHei", 600, false, 0},
      {500, false, 134, 0, "Song", "SimSun", 500, false, 0},
      {600, false, 134, 0x10, "Song", "SimSun", 600, false, 0},
      {400, false, 134, 0, "FooSimHei", "SimHei", 400, false, 0},
      {700, false, 134, 0, "\xCB\xCE", "SimSun", 700, false, 0},
      // Korean and Big5.
      {400, false, 129, 0, "Batangche", "Gulim", 400, false, 0},
      {400, false, 136, 0, "MSungStd-Light", "MingLiU", 400, false, 0},
      {400, false, 136, 0, "MHei", "PMingLiU", 400, false, 0},
      // A face the system has, asked with its charset.
      {400, false, 128, 0, "MS Gothic", "MS Gothic", 400, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mapped mapped = Map(c.weight, c.italic, c.charset, c.pitch, c.name);
    EXPECT_EQ(mapped.face, c.face);
    if (*c.face) {
      EXPECT_EQ(mapped.weight, c.weight_made);
      EXPECT_EQ(mapped.italic, c.italic_made);
    }
    EXPECT_EQ(mapped.exact, c.exact);
  }
}

TEST_F(FontMapperTest, MapFontWithFacesAbsent) {
  platform::FontCatalogue& catalogue = platform::FontCatalogue::System();
  // "Arial" gone: the standard name is not honoured, so no font.
  ASSERT_TRUE(catalogue.RemoveFace(u"Arial"));
  EXPECT_EQ(Map(400, false, 0, 0, "Helvetica").face, "");
  // The CJK rules still answer their faces; GDI then picks the charset's
  // fallback when the face itself is gone.
  ASSERT_TRUE(catalogue.RemoveFace(u"MS PMincho"));
  EXPECT_EQ(Map(400, false, 128, 0, "Ryumin").face, "MS Gothic");
}

TEST_F(FontMapperTest, AcceptedFacePairCrossesTheCodePage) {
  platform::SetAnsiCodePage(950);
  platform::FontFace kai = *platform::FontCatalogue::System().FindFace(u"MingLiU");
  kai.name = u"\u6A19\u6977\u9AD4";
  platform::FontCatalogue::System().AddFace(kai);
  platform::FontCatalogue::System().SetFallbackFace(136, kai.name);
  EXPECT_EQ(Map(400, false, 136, 0, "DFKai-SB").face, "\xBC\xD0\xB7\xA2\xC5\xE9");
  // Another name that GDI answers with that face is not accepted.
  EXPECT_EQ(Map(400, false, 136, 0, "DFKai-XB").face, "PMingLiU");
}

TEST_F(FontMapperTest, KaiTiFaceIsSearchedOnceAndRemembered) {
  mapper_->EnsureEnumerated();
  EXPECT_EQ(Map(400, false, 134, 0, "KaiTi_GB2312").face, "SimSun");
  EXPECT_STREQ(info_->GetKaiTiFace().c_str(), "SimSun");
  // A KaiTi face reported later is not searched for again.
  mapper_->AddFont("KaiTi", 134);
  EXPECT_EQ(Map(400, false, 134, 0, "\xBF\xAC\xCC\xE5").face, "SimSun");
}

TEST_F(FontMapperTest, KaiTiFaceFoundAmongInstalledNames) {
  platform::FontFace kaiti = *platform::FontCatalogue::System().FindFace(u"SimSun");
  kaiti.name = u"KaiTi_GB2312";
  kaiti.charsets = {134};
  platform::FontCatalogue::System().AddFace(kaiti);
  mapper_->EnsureEnumerated();
  EXPECT_EQ(Map(400, false, 134, 0, "FooKaiTi").face, "KaiTi_GB2312");
  EXPECT_EQ(Map(400, false, 134, 0, "FangSong").face, "SimSun");
  EXPECT_STREQ(info_->GetFangSongFace().c_str(), "SimSun");
}

// Counts what the enumeration tells the observer.
struct Observer : IZV_FontEnumObserver {
  std::vector<std::pair<std::string, int32_t>> faces;
  int ends = 0;
  void OnFace(const char* face, int32_t charset) override { faces.emplace_back(face, charset); }
  void OnEnumerationEnd() override { ++ends; }
};

TEST_F(FontMapperTest, EnumerationOnceSkipsVerticalFormsAndPassesEachCharset) {
  Observer observer;
  mapper_->SetEnumObserver(&observer);
  EXPECT_FALSE(mapper_->IsEnumerated());
  EXPECT_TRUE(mapper_->FindInstalledFace("msgothic") == CZV_String8View("MS Gothic"));
  EXPECT_TRUE(mapper_->IsEnumerated());
  ASSERT_EQ(observer.ends, 1);
  const size_t told = observer.faces.size();
  mapper_->FindInstalledFace("arial");
  ZV_SubstRecord record;
  mapper_->FindSubstitute("Arial,Bold", false, 0, 0, 0, 0, &record);
  EXPECT_EQ(observer.faces.size(), told);
  EXPECT_EQ(observer.ends, 1);

  // Every face the catalogue enumerates is told, "@" forms too; the
  // installed names hold each face once, no "@" form among them.
  size_t expected = 0;
  platform::FontCatalogue::System().Enumerate(u"", 1, [&](const platform::EnumeratedFont&) {
    ++expected;
    return true;
  });
  EXPECT_EQ(told, expected);
  int at_forms = 0, gothic = 0;
  for (const auto& [face, charset] : observer.faces) at_forms += face[0] == '@';
  EXPECT_GT(at_forms, 0);
  const auto& names = mapper_->GetInstalledNames();
  for (int32_t i = 0; i < names.GetSize(); ++i) {
    EXPECT_NE(names[i][0], '@');
    gothic += names[i] == CZV_String8View("MS Gothic");
  }
  EXPECT_EQ(gothic, 1);
  // Each charset reported appears once with its first face; MS Gothic was
  // passed on for both of its charsets.
  bool shift_jis = false;
  for (int32_t i = 0; i < mapper_->GetCharsetCount(); ++i) shift_jis |= mapper_->GetCharsetAt(i) == 128;
  EXPECT_TRUE(shift_jis);
  EXPECT_FALSE(mapper_->FindInstalledFace("nimbussans").IsEmpty()) << "device fonts with a program are kept";
}

TEST_F(FontMapperTest, GetFontDataSizes) {
  ZV_SystemFont arial = info_->MapFont(400, false, 0, 0, "Arial", nullptr);
  ASSERT_NE(arial, nullptr);
  const oracle::Bytes regular = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  EXPECT_EQ(info_->GetFontData(arial, 0, nullptr, 0), regular.size());
  EXPECT_EQ(info_->GetFontData(arial, ZV_TAG_TTCF, nullptr, 0), 0u);
  EXPECT_EQ(info_->GetFontData(arial, ZV_FontTag('z', 'z', 'z', 'z'), nullptr, 0), 0u);
  const uint32_t name_size = info_->GetFontData(arial, ZV_TAG_NAME, nullptr, 0);
  ASSERT_GT(name_size, 6u);
  std::vector<uint8_t> name(name_size);
  EXPECT_EQ(info_->GetFontData(arial, ZV_TAG_NAME, name.data(), name_size), name_size);
  EXPECT_STREQ(mapper_->GetPostScriptName(arial).c_str(), "LiberationSans");
  info_->DeleteFont(arial);

  ZV_SystemFont gothic = info_->MapFont(400, false, 128, 0, "MS Gothic", nullptr);
  ASSERT_NE(gothic, nullptr);
  const oracle::Bytes collection = oracle::ReadFile(font_test::kMicroHei);
  EXPECT_EQ(info_->GetFontData(gothic, ZV_TAG_TTCF, nullptr, 0), collection.size());
  const uint32_t face_size = info_->GetFontData(gothic, 0, nullptr, 0);
  ASSERT_GT(face_size, 0u);
  EXPECT_LT(face_size, collection.size());
  info_->DeleteFont(gothic);
}

TEST_F(FontMapperTest, MemoryFontsComeAndGoThroughGdi32) {
  const oracle::Bytes bytes = oracle::ReadFile(font_test::kMicroHei);
  ASSERT_FALSE(bytes.empty());
  uint32_t count = 0;
  void* handle = platform::AddFontMemResource(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, &count);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(count, 2u);
  platform::FontCatalogue::System().RemoveFace(u"WenQuanYi Micro Hei");
  // Found by name though not enumerated, and its data is the memory copy.
  ZV_SystemFont font = info_->MapFont(400, false, 0, 0, "WenQuanYi Micro Hei", nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(info_->GetFontData(font, ZV_TAG_TTCF, nullptr, 0), bytes.size());
  info_->DeleteFont(font);
  EXPECT_EQ(platform::RemoveFontMemResource(handle), 1);
  EXPECT_EQ(platform::RemoveFontMemResource(handle), 0);
  EXPECT_EQ(Map(400, false, 0, 0, "WenQuanYi Micro Hei").face, "");
  const uint8_t junk[64] = {1, 2, 3};
  EXPECT_EQ(platform::AddFontMemResource(junk, sizeof junk, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace
