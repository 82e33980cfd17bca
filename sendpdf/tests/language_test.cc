// Language files: the menu texts through the built library for each way of
// choosing the language and each kind of file; the reader's parts directly.
#include <mcrypt.h>

#include <algorithm>
#include <iterator>

#include "core/rc4.h"
#include "platform/registry_tree.h"
#include "platform/tests/finishes_alone.h"
#include "sendpdf/language.h"
#include "sendpdf/resources.h"
#include "sendpdf/tests/server_fixture.h"

namespace sendpdf_test {
namespace {

// The built-in default key, 27 bytes long, that language files are enciphered with unless a
// setting names another.
const std::string kDefaultKey = "Quill Cipher Locale Bundles";
const std::u16string kFallbackConvert = u"Convert to PDF in Zelvo KestravPDF";
const std::u16string kFallbackCombine = u"Combine supported files in Zelvo KestravPDF...";

// RC4 by libmcrypt, an implementation independent of the project's. (The
// openssl command line cannot serve: "enc -rc4" keeps the first 16 bytes of
// a longer key and drops the rest.)
std::string ArcfourByMcrypt(std::string data, const std::string& key) {
  // Arcfour in stream mode takes no initialization vector.
  MCRYPT td = mcrypt_module_open(const_cast<char*>("arcfour"), nullptr, const_cast<char*>("stream"), nullptr);
  EXPECT_TRUE(td != MCRYPT_FAILED);
  // mcrypt_generic_init takes a non-const pointer, hence the copy.
  std::string key_copy = key;
  EXPECT_EQ(mcrypt_generic_init(td, key_copy.data(), static_cast<int>(key_copy.size()), nullptr), 0);
  // Enciphers in place; since RC4 only XORs a key stream, the same call also deciphers.
  EXPECT_EQ(mcrypt_generic(td, data.data(), static_cast<int>(data.size())), 0);
  mcrypt_generic_deinit(td);
  mcrypt_module_close(td);
  return data;
}

// The project's RC4 over the same bytes, in place, for files made with the implementation under
// test.
std::string ArcfourByProject(std::string data, const std::string& key) {
  EXPECT_TRUE(ZV_RC4_CryptBlock(reinterpret_cast<uint8_t*>(data.data()), data.size(),
                                reinterpret_cast<const uint8_t*>(key.data()), key.size()));
  return data;
}

std::string Document(const std::string& convert, const std::string& combine) {
  // Id 102 also sits in the Dialogs section with other text, and 101 is another string, so a right
  // answer shows the lookup keeps to the Strings section and to ids 102 and 104.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language name=\"x\">\n  <Dialogs><Item id=\"102\" text=\"no\"/></Dialogs>\n"
         "  <Strings>\n    <Item id=\"101\" text=\"other\"/>\n    <Item id=\"102\" text=\"" +
         convert + "\"/>\n    <Item id=\"104\" text=\"" + combine + "\"/>\n  </Strings>\n</Language>\n";
}

const std::string kEnglish = Document("Convert (English file)", "Combine (English file)");
// The French text carries é as its UTF-8 bytes, and it is expected back as the UTF-16 unit 0x00E9.
const std::string kFrench = Document("Convertir en PDF avec Zelvo KestravPDF", "Combiner les fichiers g\xC3\xA9r\xC3\xA9s...");
const std::u16string kFrenchConvert = u"Convertir en PDF avec Zelvo KestravPDF";
const std::u16string kFrenchCombine = u"Combiner les fichiers g\u00e9r\u00e9s...";

// Puts the file under <install>/lang/<relative>.
void PutLanguageFile(const std::string& install, const std::string& relative, const std::string& bytes) {
  // Folders up to the last slash are made first.
  const std::string path = install + "/lang/" + relative;
  std::string error;
  ASSERT_TRUE(platform::MakeDirectories(path.substr(0, path.rfind('/')), &error)) << error;
  WriteFile(path, bytes);
}

std::string InstallPathValue(const std::string& install) {
  // A registry text that gives the machine's InstallPath under the 32-bit view's key.
  return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Zelvo Software\\Zelvo KestravPDF]\n\"InstallPath\"=\"" + install +
         "\"\n";
}

// The user's key for the language choice; its values are appended after this header line.
const char kLanguages[] = "[HKEY_CURRENT_USER\\Software\\Zelvo Software\\Zelvo KestravPDF 6.0\\Preferences\\Languages]\n";

class LanguageTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    RemoveTree(TheInstallation().install + "/lang");
    // English is enciphered by the project's RC4 and French by mcrypt, so both implementations
    // must agree with the reader.
    PutLanguageFile(TheInstallation().install, "en_us/lang_en_us.xml", ArcfourByProject(kEnglish, kDefaultKey));
    PutLanguageFile(TheInstallation().install, "fr_fr/lang_fr_fr.xml", ArcfourByMcrypt(kFrench, kDefaultKey));
  }

  std::vector<std::u16string> MenuTexts() {
    Handler handler({u"C:\\a.txt"});
    HRESULT result;
    auto items = handler.Menu(&result);
    EXPECT_EQ(result, 4);
    // On an unexpected count the whole list is returned, so the comparison shows what came back.
    if (items.size() != 3) return items;
    // Item 0 is the separator.
    return {items[1], items[2]};
  }
};

TEST_F(LanguageTest, TheRegistryChoosesTheFile) {
  const std::string install = InstallPathValue(TheInstallation().install);
  const std::vector<std::u16string> english = {u"Convert (English file)", u"Combine (English file)"};
  const std::vector<std::u16string> french = {kFrenchConvert, kFrenchCombine};
  const std::vector<std::u16string> fallback = {kFallbackConvert, kFallbackCombine};
  struct Case {
    const char* what;
    std::string registry;
    std::vector<std::u16string> texts;
  };
  // A nonzero nChooseLan, as text or DWORD, selects langid, and 0xbf76 is 49014 in decimal. Text
  // numbers are read like the C runtime reads them: " -2x" is -2, which counts as chosen, and "
  // +49014abc" is 49014. A chosen id that is missing or too long gives the fallback, not the
  // installation's language: 259 spaces and five digits exceed the 259 units a value may hold,
  // while 254 and five fit. When nothing is chosen, only the machine's installLangid counts, and a
  // binary one is ignored.
  const Case cases[] = {
      {"no values: the installation's default language", install, english},
      {"no installation folder", "", fallback},
      {"the user's choice", install + kLanguages + "\"nChooseLan\"=\"1\"\n\"langid\"=\"49014\"\n", french},
      {"the choice as numbers", install + kLanguages + "\"nChooseLan\"=dword:00000001\n\"langid\"=dword:0000bf76\n",
       french},
      {"the choice in C-runtime digits", install + kLanguages + "\"nChooseLan\"=\" -2x\"\n\"langid\"=\"  +49014abc\"\n",
       french},
      {"chosen without an id", install + kLanguages + "\"nChooseLan\"=\"1\"\n", fallback},
      {"not chosen: the installation's language",
       install + kLanguages + "\"nChooseLan\"=\"0\"\n\"langid\"=\"49001\"\n" +
           "\"installLangid\"=\"49014\"\n",  // a value of the user's key, not the machine's
       english},
      {"the installation's language", install + "\"installLangid\"=\"49014\"\n", french},
      {"the English row of the table", install + "\"installLangid\"=\"49011\"\n", english},
      {"an unknown id", install + "\"installLangid\"=\"12345\"\n", fallback},
      {"an id past the value's room",
       install + kLanguages + "\"nChooseLan\"=\"1\"\n\"langid\"=\"" + std::string(259, ' ') + "49014\"\n", fallback},
      {"an id that just fits",
       install + kLanguages + "\"nChooseLan\"=\"1\"\n\"langid\"=\"" + std::string(254, ' ') + "49014\"\n", french},
      {"an id of another type", install + "\"installLangid\"=hex:31,00,00,00\n", english},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRegistry(c.registry);
    EXPECT_EQ(MenuTexts(), c.texts);
  }
}

TEST_F(LanguageTest, AFileThatCannotBeReadGivesTheFallbackTexts) {
  // 3000 open Item elements, never closed, nest deeper than the reader allows.
  std::string deep = "<L><Strings>";
  for (int i = 0; i < 3000; ++i) deep += "<Item id=\"102\" text=\"deep\">";
  const std::string enciphered = ArcfourByProject(kEnglish, kDefaultKey);
  struct Case {
    const char* what;
    std::string file;  // the English file's bytes as stored
    std::vector<std::u16string> texts;
  };
  // Plain text deciphers into noise. A truncated, empty, non-XML or too deep file, or a lower-case
  // Strings section, fails as a whole, while a missing or empty text falls back item by item. Only
  // \t and \n are unescaped, and only before the first other escape, so the second text keeps \x
  // and \n as written. Texts are cut at 259 units.
  const Case cases[] = {
      {"stored plain", kEnglish, {kFallbackConvert, kFallbackCombine}},
      {"truncated", enciphered.substr(0, 60), {kFallbackConvert, kFallbackCombine}},
      {"empty", "", {kFallbackConvert, kFallbackCombine}},
      {"not XML", ArcfourByProject(std::string(500, '\xFF'), kDefaultKey), {kFallbackConvert, kFallbackCombine}},
      {"nested past the reader's depth", ArcfourByProject(deep, kDefaultKey), {kFallbackConvert, kFallbackCombine}},
      {"a lower-case section",
       ArcfourByProject("<L><strings><Item id=\"102\" text=\"x\"/></strings></L>", kDefaultKey),
       {kFallbackConvert, kFallbackCombine}},
      {"one of the two texts", ArcfourByProject("<L><Strings><I id=\"104\" text=\"Only combine\"/></Strings></L>", kDefaultKey),
       {kFallbackConvert, u"Only combine"}},
      {"an empty text", ArcfourByProject("<L><Strings><I id=\"102\" text=\"\"/><I id=\"104\"/></Strings></L>", kDefaultKey),
       {kFallbackConvert, kFallbackCombine}},
      {"escapes", ArcfourByProject("<L><Strings><I id=\"102\" text=\"a\\tb\\nc\"/><I id=\"104\" text=\"a\\xb\\nc\"/></Strings></L>", kDefaultKey),
       {u"a\tb\nc", u"a\\xb\\nc"}},
      {"a long text", ArcfourByProject("<L><Strings><I id=\"102\" text=\"" + std::string(300, 'w') + "\"/></Strings></L>", kDefaultKey),
       {std::u16string(259, u'w'), kFallbackCombine}},
  };
  // The registry stays the same; only the English file changes from case to case.
  WriteRegistry(InstallPathValue(TheInstallation().install));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutLanguageFile(TheInstallation().install, "en_us/lang_en_us.xml", c.file);
    EXPECT_EQ(MenuTexts(), c.texts);
  }
}

// What the editor's folder holds in place of a language file is read only
// when it is a file of a sensible size: a pipe would block the shell's menu,
// a huge file take its memory.
TEST_F(LanguageTest, APipeOrAHugeFileGivesTheFallbackTexts) {
  WriteRegistry(InstallPathValue(TheInstallation().install));
  const std::string path = TheInstallation().install + "/lang/en_us/lang_en_us.xml";
  const std::vector<std::u16string> fallback = {kFallbackConvert, kFallbackCombine};
  ::unlink(path.c_str());
  // A named pipe sits where the English file should be.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::vector<std::u16string> texts;
  // The menu must be built even though nothing ever writes to the pipe.
  EXPECT_TRUE(platform::FinishesAlone(path, [&] { texts = MenuTexts(); }));
  EXPECT_EQ(texts, fallback);
  ::unlink(path.c_str());

  // A well-formed file, past the size a language file may have by its blanks.
  const std::string document = kEnglish + std::string((16 << 20) + 1 - kEnglish.size(), ' ');
  PutLanguageFile(TheInstallation().install, "en_us/lang_en_us.xml", ArcfourByProject(document, kDefaultKey));
  EXPECT_EQ(MenuTexts(), fallback);
  PutLanguageFile(TheInstallation().install, "en_us/lang_en_us.xml",
                  ArcfourByProject(document.substr(0, document.size() - 1), kDefaultKey));
  EXPECT_EQ(MenuTexts(), (std::vector<std::u16string>{u"Convert (English file)", u"Combine (English file)"}));
}

TEST_F(LanguageTest, TheKeyIsASettingWithTheBuiltInDefault) {
  const std::string install = InstallPathValue(TheInstallation().install);
  const std::string other_key = "another key";
  // The German file is enciphered with another key.
  PutLanguageFile(TheInstallation().install, "de_de/lang_de_de.xml",
                  ArcfourByMcrypt(Document("Konvertieren", "Kombinieren"), other_key));
  std::string hex;
  for (unsigned char c : other_key) {
    char byte[4];
    // Each key byte becomes two hex digits and a comma, the registry text form of binary data; the
    // last comma is dropped below.
    std::snprintf(byte, sizeof byte, "%02x,", c);
    hex += byte;
  }
  hex.pop_back();
  // installLangid 49016 picks the German file, and LanguageFileKey as binary data replaces the
  // default key.
  WriteRegistry(install + "\"installLangid\"=\"49016\"\n\"LanguageFileKey\"=hex:" + hex + "\n");
  EXPECT_EQ(MenuTexts(), (std::vector<std::u16string>{u"Konvertieren", u"Kombinieren"}));
  // Files made with the default key no longer read.
  WriteRegistry(install + "\"LanguageFileKey\"=hex:" + hex + "\n");
  EXPECT_EQ(MenuTexts(), (std::vector<std::u16string>{kFallbackConvert, kFallbackCombine}));
  // A setting that is no key leaves the default.
  WriteRegistry(install + "\"LanguageFileKey\"=\"another key\"\n");
  // A text-typed setting is ignored, so the English file made with the default key reads again.
  EXPECT_EQ(MenuTexts(), (std::vector<std::u16string>{u"Convert (English file)", u"Combine (English file)"}));

  uint8_t key[ZVC_MAX_LANGUAGE_KEY];
  platform::TreeRegistry empty;
  // With an empty registry in place, the key read is the built-in default, 27 bytes long.
  platform::ScopedSystemRegistry installed(&empty);
  ASSERT_EQ(ZVC_GetLanguageFileKey(key), 27u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 27), kDefaultKey);
  // Against the independent RC4 over a long text, both ways.
  std::string text;
  // 4000 varied bytes, so the two key streams are compared well past the 256-byte RC4 state.
  for (int i = 0; i < 4000; ++i) text.push_back(static_cast<char>(i * 7 + (i >> 8)));
  EXPECT_EQ(ArcfourByProject(text, kDefaultKey), ArcfourByMcrypt(text, kDefaultKey));
}

TEST_F(LanguageTest, AnInstallationFolderOf259Units) {
  std::string folder = TheInstallation().base + "/i";
  while (folder.size() + 10 < 259) folder += "/123456789";
  // The folder grows in 10-character steps while they fit, then gets z's to reach exactly 259
  // units; the reader must still find lang below it.
  folder += "/" + std::string(259 - folder.size() - 1, 'z');
  ASSERT_EQ(folder.size(), 259u);
  PutLanguageFile(folder, "fr_fr/lang_fr_fr.xml", ArcfourByProject(kFrench, kDefaultKey));
  WriteRegistry(InstallPathValue(folder) + "\"installLangid\"=\"49014\"\n");
  EXPECT_EQ(MenuTexts(), (std::vector<std::u16string>{kFrenchConvert, kFrenchCombine}));
  RemoveTree(TheInstallation().base + "/i");
}

// The reader's parts, over a registry in memory.
class LanguagePartsTest : public ::testing::Test {
 protected:
  // Creates the key if needed and stores the raw bytes under the given type, so values of any
  // shape can be tried.
  void SetText(platform::RegKey root, const char16_t* subkey, const char16_t* name, platform::RegType type,
               const std::vector<uint8_t>& bytes) {
    platform::RegKey key;
    ASSERT_EQ(registry_.CreateKey(root, subkey, platform::RegAccess::AllAccess, &key), platform::RegStatus::Ok);
    registry_.SetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    registry_.CloseKey(key);
  }

  platform::TreeRegistry registry_;
  // Puts registry_ in place of the system registry for the lifetime of each test.
  platform::ScopedSystemRegistry installed_{&registry_};
};

TEST_F(LanguagePartsTest, ReadRegistryText) {
  using platform::RegType;
  const char16_t* key = u"Software\\Test";
  SetText(platform::kCurrentUser, key, u"sz", RegType::Sz, platform::RegStringBytes(u"text"));
  SetText(platform::kCurrentUser, key, u"expand", RegType::ExpandSz, platform::RegStringBytes(u"%TEMP%\\x"));
  SetText(platform::kCurrentUser, key, u"unterminated", RegType::Sz, platform::RegStringBytes(u"abc", false));
  SetText(platform::kCurrentUser, key, u"odd", RegType::Sz, {'a', 0, 'b'});
  SetText(platform::kCurrentUser, key, u"dword", RegType::Dword, {0x76, 0xBF, 0x00, 0x00});
  SetText(platform::kCurrentUser, key, u"short dword", RegType::Dword, {1, 0});
  SetText(platform::kCurrentUser, key, u"binary", RegType::Binary, {'1', 0});
  SetText(platform::kCurrentUser, key, u"fits", RegType::Sz, platform::RegStringBytes(std::u16string(9, u'f')));
  SetText(platform::kCurrentUser, key, u"too long", RegType::Sz, platform::RegStringBytes(std::u16string(10, u'l')));
  struct Case {
    const char16_t* subkey;
    const char16_t* name;
    bool read;
    std::u16string text;
  };
  // Text values are read whether terminated or not, an odd byte count drops the half unit, and a
  // 4-byte DWORD becomes its decimal text. A short DWORD, binary data, ten units with no room for
  // the terminator, or a missing value or key gives false and the default.
  const Case cases[] = {
      {key, u"sz", true, u"text"},
      {key, u"expand", true, u"%TEMP%\\x"},
      {key, u"unterminated", true, u"abc"},
      {key, u"odd", true, u"a"},
      {key, u"dword", true, u"49014"},
      {key, u"short dword", false, u"dflt"},
      {key, u"binary", false, u"dflt"},
      {key, u"fits", true, std::u16string(9, u'f')},
      {key, u"too long", false, u"dflt"},
      {key, u"missing", false, u"dflt"},
      {u"Software\\Missing", u"sz", false, u"dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf8FromUtf16(c.name));
    // Eleven units with a guard at index 10: the capacity passed is 10, so the guard must stay
    // '#'.
    char16_t buffer[11];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(ZV_ReadRegistryText(platform::kCurrentUser, c.subkey, c.name, buffer, 10, u"dflt"), c.read);
    EXPECT_EQ(std::u16string(buffer), c.text);
    EXPECT_EQ(buffer[10], u'#');
  }
  // Reading creates no key, and a buffer without room gets nothing.
  platform::RegKey opened;
  // The failed read of Software\Missing did not create that key.
  EXPECT_EQ(registry_.OpenKey(platform::kCurrentUser, u"Software\\Missing", platform::RegAccess::Read, &opened),
            platform::RegStatus::FileNotFound);
  char16_t one = u'#';
  // Capacity 0 writes nothing; capacity 1 fails but leaves an empty string.
  EXPECT_FALSE(ZV_ReadRegistryText(platform::kCurrentUser, key, u"sz", &one, 0, u"dflt"));
  EXPECT_EQ(one, u'#');
  EXPECT_FALSE(ZV_ReadRegistryText(platform::kCurrentUser, key, u"sz", &one, 1, u"dflt"));
  EXPECT_EQ(one, 0);
}

TEST_F(LanguagePartsTest, InstallPathAndLanguageIds) {
  struct Case {
    std::u16string value;
    std::u16string path;
  };
  // A trailing backslash is added unless the path already ends with a separator, and either slash
  // counts. An empty value stays empty, and 259 units grow to 260.
  const Case cases[] = {
      {u"", u""},
      {u"C:\\Zelvo", u"C:\\Zelvo\\"},
      {u"C:\\Zelvo\\", u"C:\\Zelvo\\"},
      {u"/opt/zelvo/", u"/opt/zelvo/"},
      {std::u16string(259, u'p'), std::u16string(259, u'p') + u"\\"},
  };
  for (const Case& c : cases) {
    SetText(platform::kLocalMachine, kZVC_InstallKey, u"InstallPath", platform::RegType::Sz,
            platform::RegStringBytes(c.value));
    const CZV_String16 path = ZV_GetInstallPath();
    EXPECT_EQ(std::u16string(path.c_str()), c.path);
  }
  // With the value empty, no language file is opened: not the one a stranger
  // planted where a path without the folder would lead, from the current
  // folder or from the drive's root (here both a folder of the test's own).
  const std::string root = TheInstallation().base + "/root";
  PutLanguageFile(root, "en_us/lang_en_us.xml", ArcfourByProject(kEnglish, kDefaultKey));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The current folder and ZV_DRIVE_ROOT both point at the planted files.
  ASSERT_EQ(chdir(root.c_str()), 0);
  ::setenv("ZV_DRIVE_ROOT", root.c_str(), 1);
  CZVC_Language language;
  SetText(platform::kLocalMachine, kZVC_InstallKey, u"InstallPath", platform::RegType::Sz,
          platform::RegStringBytes(platform::Utf16FromUtf8(root)));
  EXPECT_TRUE(language.Load());  // the planted file itself reads
  SetText(platform::kLocalMachine, kZVC_InstallKey, u"InstallPath", platform::RegType::Sz, platform::RegStringBytes(u""));
  // An empty InstallPath makes Load fail instead of looking in the current folder or the drive
  // root.
  EXPECT_FALSE(language.Load());
  ::unsetenv("ZV_DRIVE_ROOT");
  ASSERT_EQ(chdir(previous), 0);

  // Ids map to relative file names; the test shows 49039 has a row, while 49040 and 0 give an
  // empty name.
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(49001)), u"en_us\\lang_en_us.xml");
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(49002)), u"ar_ae\\lang_ar_ae.xml");
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(49008)), u"tw_cn\\lang_tw_cn.xml");
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(49039)), u"es_la\\lang_es_la.xml");
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(49040)), u"");
  EXPECT_EQ(std::u16string(ZVC_LanguageFileName(0)), u"");

  struct Number {
    const char16_t* text;
    int32_t value;
  };
  // Parsing skips leading blanks, takes one sign, stops at the first non-digit, gives 0 without
  // digits and clamps to the int32 range.
  const Number numbers[] = {{u"49014", 49014}, {u"  \t+12x", 12}, {u"-7", -7},  {u"x1", 0},
                            {u"", 0},          {u"99999999999", INT32_MAX},    {u"-99999999999", INT32_MIN}};
  for (const Number& n : numbers) EXPECT_EQ(ZVC_ParseDecimal(n.text), n.value) << platform::Utf8FromUtf16(n.text);
}

TEST_F(LanguagePartsTest, LookupsOfAPlainFile) {
  // A relative name holding "mts_" is read without deciphering.
  const std::string path = TheInstallation().base + "/lang_mts_test.xml";
  // Nested elements, an ID attribute, a mixed-case id and a dialog with a grouped control exercise
  // the lookup's rules.
  WriteFile(path,
            "<Root><Other/><Strings><E id=\"5\" text=\"five\"><E id=\"6\" text=\"six\"/></E><E ID=\"7\"/>"
            "<E id=\"AbC\" text=\"letters\"/></Strings>"
            "<Dialogs><D id=\"300\" text=\"dialog\"><Group><C id=\"1001\" text=\"deep\"/></Group>"
            "<C id=\"1002\" text=\"near\"/></D></Dialogs></Root>");
  CZVC_Language language;
  char16_t buffer[8];
  // Fills the buffer with '#' first, so units the lookup leaves alone stay visible.
  auto find = [&](const char* section, const char16_t* id, const char16_t* sub_id, int32_t capacity = 8) {
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const bool found = language.FindText(section, id, sub_id, buffer, capacity);
    return found ? std::u16string(buffer) : u"(none)";
  };
  // The second argument is the relative name that decides deciphering; here it holds mts_, so the
  // plain file reads.
  ASSERT_TRUE(language.LoadFile(platform::Utf16FromUtf8(path).c_str(), u"xx\\lang_mts_test.xml"));
  EXPECT_EQ(find("Strings", u"5", nullptr), u"five");
  // The rule is case-sensitive: this name deciphers the plain text into noise.
  language.LoadFile(platform::Utf16FromUtf8(path).c_str(), u"xx\\lang_MTS_test.xml");
  EXPECT_EQ(find("Strings", u"5", nullptr), u"(none)");
  // A name that is just mts_ also counts.
  ASSERT_TRUE(language.LoadFile(platform::Utf16FromUtf8(path).c_str(), u"mts_"));
  EXPECT_EQ(find("Strings", u"5", nullptr), u"five");
  // Sub-id 0 means the item itself; 6 finds the element nested in item 5.
  EXPECT_EQ(find("Strings", u"5", u"0"), u"five");
  EXPECT_EQ(find("Strings", u"5", u"6"), u"six");
  // Ids match without regard to case: abc finds AbC.
  EXPECT_EQ(find("Strings", u"abc", nullptr), u"letters");
  EXPECT_EQ(find("Strings", u"7", nullptr), u"(none)");  // "ID" is not "id"
  EXPECT_EQ(find("Strings", u"9", nullptr), u"(none)");
  EXPECT_EQ(find("Strings", u"", nullptr), u"(none)");
  EXPECT_EQ(find("", u"5", nullptr), u"(none)");
  // Sub-ids are searched at any depth under the dialog: 1001 sits inside Group.
  EXPECT_EQ(find("Dialogs", u"300", u"1001"), u"deep");
  EXPECT_EQ(find("Dialogs", u"300", u"1002"), u"near");
  EXPECT_EQ(find("Dialogs", u"300", u"1003"), u"(none)");
  // Capacity 4 gives three units and a terminator, and nothing past the capacity is touched.
  EXPECT_EQ(find("Strings", u"abc", nullptr, 4), u"let");
  EXPECT_EQ(buffer[4], u'#');
  // Capacity 0 fails and writes nothing.
  EXPECT_EQ(find("Strings", u"5", nullptr, 0), u"(none)");
  EXPECT_EQ(buffer[0], u'#');
  // The rest of the room is zero-filled.
  find("Strings", u"5", nullptr, 8);
  EXPECT_EQ(std::u16string(buffer, 8), std::u16string(u"five\0\0\0\0", 8));

  EXPECT_TRUE(language.LoadDialogString(300, buffer, 8));
  EXPECT_EQ(std::u16string(buffer), u"dialog");
  // Id 5 is a string, not a dialog.
  EXPECT_FALSE(language.LoadDialogString(5, buffer, 8));
  // Dialog 300 has an entry, so LocalizeDialog answers true even with a null window.
  EXPECT_TRUE(language.LocalizeDialog(nullptr, 300));
  // No entry and no instance: false; with the instance: its string.
  std::fill(std::begin(buffer), std::end(buffer), 0);
  EXPECT_FALSE(language.LoadString(102, buffer, 8));
  language.SetInstance(sendpdf::SendpdfInstance());
  // With the instance set, a missing entry falls back to the module's own string table; room for 8
  // units holds at most 7 and a terminator, and the expected text is Convert.
  EXPECT_TRUE(language.LoadString(102, buffer, 8));
  EXPECT_EQ(std::u16string(buffer), u"Convert");
  // Capacity 0 fails even with a fallback.
  EXPECT_FALSE(language.LoadString(102, buffer, 0));

  CZVC_Language empty;
  // A language never loaded finds no dialog.
  EXPECT_FALSE(empty.LocalizeDialog(nullptr, 300));
  EXPECT_FALSE(empty.LoadDialogString(300, buffer, 8));
}

TEST(UnescapeTest, TabsAndLineFeedsUpToTheFirstOtherSequence) {
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  // In \\t the first sequence is a backslash pair, another sequence, so nothing after it changes;
  // a lone trailing backslash stays.
  const Case cases[] = {
      {u"plain", u"plain"},
      {u"a\\tb", u"a\tb"},
      {u"\\n\\t\\n", u"\n\t\n"},
      {u"a\\xb\\nc", u"a\\xb\\nc"},
      {u"a\\nb\\x\\t", u"a\nb\\x\\t"},
      {u"end\\", u"end\\"},
      {u"\\\\t", u"\\\\t"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    const CZV_String16 out = CZVC_Language::Unescape(CZV_String16(c.in.data(), static_cast<int32_t>(c.in.size())));
    EXPECT_EQ(std::u16string(out.c_str(), static_cast<size_t>(out.GetLength())), c.out)
        << platform::Utf8FromUtf16(c.in);
  }
  // Long runs of sequences take one pass.
  std::u16string many;
  for (int i = 0; i < 200000; ++i) many += u"\\n";
  // 400000 input units shrink to 200000, one line feed per sequence.
  EXPECT_EQ(CZVC_Language::Unescape(CZV_String16(many.data(), static_cast<int32_t>(many.size()))).GetLength(), 200000);
}

}  // namespace
}  // namespace sendpdf_test
