// Dialog templates as the resource compiler writes them: extended templates
// made by windres, with and without their font fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialog_template.h"

namespace {

// Compiles a two-dialog resource script with windres into a scratch folder, splits the resulting
// .res file into its dialog resources, and checks that platform::ReadDialogTemplate decodes each
// one. Scratch owns the temporary folder for the test's lifetime, Le16 and Le32 read little-endian
// fields, and Dialogs walks the resource headers in file order, so dialogs[0] and dialogs[1] are
// the script's dialogs 1 and 2. Without windres on the path the test is skipped, except under CI,
// where it fails.
const char kWindres[] = "x86_64-w64-mingw32-windres";

// A folder of the test's own under /tmp, removed with the holder.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder; if it
    // fails, path_ stays empty.
    char name[] = "/tmp/zv_dialog_template_XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~Scratch() {
    // An empty path_ means mkdtemp failed, so nothing is removed; the path is single-quoted for
    // the shell.
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened first because b[at + 3] promotes to int, and a byte of 0x80 or more
  // shifted by 24 would not fit a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The dialog resources (type 5) of a .res file, in order.
std::vector<std::vector<uint8_t>> Dialogs(const std::vector<uint8_t>& res) {
  std::vector<std::vector<uint8_t>> dialogs;
  size_t at = 0;
  // Each entry needs at least 12 bytes: data size, header size, then a type field read as two
  // 16-bit halves.
  while (at + 12 <= res.size()) {
    const uint32_t data_size = Le32(res, at), header_size = Le32(res, at + 4);
    // A header shorter than 12 bytes or an entry running past the file ends the walk instead of
    // reading out of bounds.
    if (header_size < 12 || at + header_size + data_size > res.size()) break;
    // 0xFFFF marks the type as an ordinal; only ordinal 5 is kept, and named types are skipped.
    if (Le16(res, at + 8) == 0xFFFF && Le16(res, at + 10) == 5)
      dialogs.emplace_back(res.begin() + static_cast<std::ptrdiff_t>(at + header_size),
                           res.begin() + static_cast<std::ptrdiff_t>(at + header_size + data_size));
    // Entries start on 4-byte boundaries: with at 0, header 32 and data 30, the next entry is at
    // (62 + 3) & ~3 = 64.
    at = (at + header_size + data_size + 3) & ~size_t{3};
  }
  return dialogs;
}

// DS_FIXEDSYS without DS_SETFONT carries no font fields; with a FONT
// statement windres sets DS_SETFONT and writes them.
TEST(DialogTemplateTest, ExtendedTemplatesMadeByWindres) {
  if (std::system((std::string("command -v ") + kWindres + " >/dev/null 2>&1").c_str()) != 0) {
    // Under CI a missing tool is a failure, so the test cannot pass by skipping.
    if (std::getenv("CI")) FAIL() << kWindres << " is missing";
    GTEST_SKIP() << kWindres << " is missing";
  }
  Scratch scratch;
  std::ofstream(scratch / "dialogs.rc") << "1 DIALOGEX 0, 0, 120, 60\n"
                                           "STYLE 0x08 | 0x80000000 | 0x00C00000\n"
                                           "CAPTION \"Fixed\"\n"
                                           "BEGIN\n"
                                           "  PUSHBUTTON \"OK\", 1, 10, 10, 40, 14\n"
                                           "  EDITTEXT 7, 10, 30, 80, 12\n"
                                           "END\n"
                                           "2 DIALOGEX 0, 0, 120, 60\n"
                                           "STYLE 0x08 | 0x80000000\n"
                                           "FONT 9, \"Tahoma\", 700, 1, 0x80\n"
                                           "BEGIN\n"
                                           "  PUSHBUTTON \"Go\", 2, 10, 10, 40, 14\n"
                                           "END\n";
  ASSERT_EQ(std::system((std::string(kWindres) + " -O res -o '" + (scratch / "dialogs.res") + "' '" +
                         (scratch / "dialogs.rc") + "'")
                            .c_str()),
            0);
  std::ifstream in(scratch / "dialogs.res", std::ios::binary);
  const std::vector<uint8_t> res{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto dialogs = Dialogs(res);
  ASSERT_EQ(dialogs.size(), 2u);

  platform::DialogTemplateData fixed;
  ASSERT_TRUE(platform::ReadDialogTemplate(dialogs[0].data(), dialogs[0].size(), &fixed));
  EXPECT_TRUE(fixed.extended);
  // Mask 0x48 tests two style bits at once; the first dialog's STYLE line has only 0x08 of them,
  // so its font fields must be absent.
  EXPECT_EQ(fixed.style & 0x48, 0x08u);
  EXPECT_FALSE(fixed.has_font);
  EXPECT_EQ(fixed.title, u"Fixed");
  ASSERT_EQ(fixed.items.size(), 2u);
  EXPECT_EQ(fixed.items[0].title.text, u"OK");
  EXPECT_EQ(fixed.items[1].id, 7u);
  EXPECT_EQ(fixed.items[1].class_name.ordinal, 0x81);  // edit

  platform::DialogTemplateData font;
  ASSERT_TRUE(platform::ReadDialogTemplate(dialogs[1].data(), dialogs[1].size(), &font));
  // The second STYLE line lacks 0x40 too, so seeing 0x48 shows the FONT statement added it.
  EXPECT_EQ(font.style & 0x48, 0x48u);
  EXPECT_TRUE(font.has_font);
  EXPECT_EQ(font.point_size, 9);
  EXPECT_EQ(font.weight, 700);
  // The FONT statement's fourth value, 1, is the italic flag.
  EXPECT_TRUE(font.italic);
  EXPECT_EQ(font.charset, 0x80);
  EXPECT_EQ(font.face, u"Tahoma");
  ASSERT_EQ(font.items.size(), 1u);
  EXPECT_EQ(font.items[0].title.text, u"Go");
}

}  // namespace
