// The context-menu handler through the built library: which files it keeps,
// the menu it builds, the list file it writes and the editor it starts.
#include <sys/resource.h>

#include <csignal>
#include <regex>

#include "platform/module_resources.h"
#include "sendpdf/tests/server_fixture.h"

namespace sendpdf_test {
namespace {

// Lays out each UTF-16 unit low byte first, the form the list file is compared in: u"ab" becomes
// the bytes 'a', 0, 'b', 0.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The names in the installation's temporary folder, where the handler writes its list files.
std::vector<std::string> TempFiles() { return ListFolder(TheInstallation().temp); }

using ContextMenuTest = ServerTest;

TEST_F(ContextMenuTest, KeepsTheFilesWithAnAcceptedExtension) {
  struct Case {
    std::vector<std::u16string> selection;
    std::u16string list;  // empty: no menu items
  };
  // Extensions are matched without regard to case, and only after the last dot of the last path
  // part, with either slash as separator. Empty, compound, near-miss and non-ASCII extensions are
  // not kept.
  const Case cases[] = {
      {{u"C:\\docs\\report.PDF", u"C:\\docs\\notes.txt"}, u"C:\\docs\\report.PDF|C:\\docs\\notes.txt"},
      {{u"C:\\archive.zip"}, u""},
      // The folder's dot is the last one: "2\readme" is no extension.
      {{u"C:\\1.2\\README"}, u""},
      {{u"/home/u/1.2/README", u"/home/u/plan.docx"}, u"/home/u/plan.docx"},
      {{u"C:\\a.", u"C:\\b.TIFF", u"C:\\c.tar.gz", u"C:\\d.Jpeg", u"C:\\e"}, u"C:\\b.TIFF|C:\\d.Jpeg"},
      {{u"x.pdfx", u"x.xlsx2", u"x.ht", u"x.tx t", u"x.p\u00e9f"}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf8FromUtf16(c.list));
    // Emptied per case, so the one list file counted below belongs to this case.
    EmptyFolder(TheInstallation().temp);
    Handler handler(c.selection);
    EXPECT_EQ(handler.initialize_result(), S_OK);
    HRESULT result;
    const auto items = handler.Menu(&result);
    // Nothing kept: the handler adds no items, refuses the convert offset and writes no list.
    if (c.list.empty()) {
      EXPECT_EQ(result, S_OK);
      EXPECT_TRUE(items.empty());
      EXPECT_EQ(handler.Invoke(2), E_INVALIDARG);
      EXPECT_TRUE(TempFiles().empty());
      continue;
    }
    // Four is the span of ids the items use from the first id (offsets 1 to 3), returned as a
    // success code.
    EXPECT_EQ(result, 4);
    // Offset 2 is the convert item.
    ASSERT_EQ(handler.Invoke(2), S_OK);
    EXPECT_EQ(WaitForRecord().size(), 3u);  // no editor outlives the test
    ::unlink(RecordPath().c_str());
    // With the record removed, the next case's wait sees only its own editor start; exactly one
    // list file is expected.
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_EQ(ReadFile(TheInstallation().temp + "/" + TempFiles()[0]), Utf16Le(c.list));
  }
}

TEST_F(ContextMenuTest, AcceptsEachOfTheFortyThreeExtensions) {
  const char16_t* extensions[] = {u"xls",  u"xlt",  u"xlsx", u"xlsm", u"xltx", u"xlsb", u"xltm", u"doc", u"docx",
                                  u"dot",  u"dotx", u"docm", u"dotm", u"rtf",  u"wps",  u"wpd",  u"ppt", u"pptx",
                                  u"pot",  u"potx", u"pptm", u"ppsx", u"ppsm", u"potm", u"txt",  u"text", u"htm",
                                  u"html", u"shtml", u"bmp", u"dib",  u"gif",  u"jpg",  u"jpeg", u"jpe", u"tif",
                                  u"tiff", u"png",  u"mpp",  u"mppx", u"vsd",  u"vsdx", u"pdf"};
  std::vector<std::u16string> selection;
  std::u16string expected;
  for (const char16_t* extension : extensions) {
    std::u16string upper = extension;
    // Subtracting 32 upper-cases ASCII small letters, and every extension here is small letters
    // only.
    for (char16_t& c : upper) c = static_cast<char16_t>(c - 32);
    selection.push_back(u"/f." + std::u16string(extension));
    selection.push_back(u"/F." + upper);
    // The list keeps the selection's order: each lower-case path, then its upper-case twin, joined
    // by "|".
    expected += (expected.empty() ? u"" : u"|") + selection[selection.size() - 2] + u"|" + selection.back();
  }
  Handler handler(selection);
  // Offset 3, the combine item, sends all 86 paths in one list file.
  ASSERT_EQ(handler.Invoke(3), S_OK);
  EXPECT_EQ(WaitForRecord().size(), 3u);
  ASSERT_EQ(TempFiles().size(), 1u);
  EXPECT_EQ(ReadFile(TheInstallation().temp + "/" + TempFiles()[0]), Utf16Le(expected));
}

TEST_F(ContextMenuTest, ConvertWritesTheListAndStartsTheEditorAboveTheModule) {
  Handler handler({u"C:\\a.txt", u"C:\\b.txt", u"C:\\c.txt"});
  ASSERT_EQ(handler.Invoke(2), S_OK);
  const auto record = WaitForRecord();
  ASSERT_EQ(record.size(), 3u);
  // The editor is started from the installation folder, with the verb and then the list file's
  // path as arguments.
  EXPECT_EQ(record[0], TheInstallation().install + "/Zelvo KestravPDF.exe");
  EXPECT_EQ(record[1], "-converttopdf");
  const std::string list = record[2];
  // List files are named zel plus one to four upper-case hex digits and .tmp, in the temporary
  // folder.
  EXPECT_TRUE(std::regex_match(list, std::regex(TheInstallation().temp + "/zel[0-9A-F]{1,4}\\.tmp"))) << list;
  const std::string bytes = ReadFile(list);
  // Three 8-unit paths and two bars make 26 UTF-16 units, or 52 bytes, with no byte-order mark and
  // no terminator.
  EXPECT_EQ(bytes.size(), 52u);
  EXPECT_EQ(bytes, Utf16Le(u"C:\\a.txt|C:\\b.txt|C:\\c.txt"));
  struct stat st;
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  // The list file is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ::unlink(RecordPath().c_str());
  ASSERT_EQ(handler.Invoke(3), S_OK);
  const auto second = WaitForRecord();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1], "-combinetopdf");
  EXPECT_NE(second[2], list);  // a new list file each time; the first stays
  EXPECT_EQ(TempFiles().size(), 2u);
}

TEST_F(ContextMenuTest, OnlyTheTwoItemsStartTheEditor) {
  Handler handler({u"C:\\a.txt"});
  // Offset 0 is no item, 1 is the separator, and 4 and beyond are past the items; all are refused.
  for (UINT offset : {0u, 1u, 4u, 0xFFFFu}) EXPECT_EQ(handler.Invoke(offset), E_INVALIDARG) << offset;
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  // A verb given by name is refused, as is a missing info block.
  info.lpVerb = "convert";
  EXPECT_EQ(handler.menu()->InvokeCommand(&info), E_INVALIDARG);
  EXPECT_EQ(handler.menu()->InvokeCommand(nullptr), E_INVALIDARG);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(NoEditorStarted());
  char name[8] = "x";
  // No verb names are given: the call fails and leaves the buffer as it was.
  EXPECT_EQ(handler.menu()->GetCommandString(2, GCS_VERBA, nullptr, name, sizeof name), E_NOTIMPL);
  EXPECT_STREQ(name, "x");
}

TEST_F(ContextMenuTest, ASecondSelectionReplacesTheFirst) {
  Handler handler({u"C:\\old.txt"});
  // The new selection replaces the old one, and its unsupported file is dropped from the list.
  EXPECT_EQ(handler.Initialize({u"C:\\new.pdf", u"C:\\skip.zip"}), S_OK);
  ASSERT_EQ(handler.Invoke(2), S_OK);
  EXPECT_EQ(ReadFile(WaitForRecord().at(2)), Utf16Le(u"C:\\new.pdf"));
  // A selection that cannot be read leaves nothing to send.
  EXPECT_EQ(handler.Initialize({}), E_INVALIDARG);
  // The failed Initialize has cleared the earlier selection too.
  EXPECT_EQ(handler.Invoke(2), E_INVALIDARG);
}

TEST_F(ContextMenuTest, UnreadableSelectionsAreRefused) {
  // Builds a 20-byte DROPFILES-style header, with the names' offset in byte 0 and the
  // wide-character flag in byte 16, setting low bytes only.
  auto header = [](uint32_t offset, uint32_t wide) {
    std::vector<uint8_t> bytes(20, 0);
    bytes[0] = static_cast<uint8_t>(offset);
    bytes[16] = static_cast<uint8_t>(wide);
    return bytes;
  };
  auto with = [](std::vector<uint8_t> bytes, const std::string& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  struct Case {
    const char* what;
    shellsim::DropDataObject* data;
    HRESULT expected;
    bool items;
  };
  // Refused: no file list, a block shorter than the header, an offset past the end or inside the
  // header, no names, or an unterminated first name. Accepted with a menu: a cut second name and
  // 8-bit names, each with a readable supported first name.
  const Case cases[] = {
      {"no file list", shellsim::DropDataObject::WithoutFiles(), E_INVALIDARG, false},
      {"empty block", shellsim::DropDataObject::FromBytes({}), E_INVALIDARG, false},
      {"short header", shellsim::DropDataObject::FromBytes({20, 0, 0}), E_INVALIDARG, false},
      {"offset past the end", shellsim::DropDataObject::FromBytes(with(header(200, 1), std::string("a\0\0\0", 4))),
       E_INVALIDARG, false},
      {"offset inside the header", shellsim::DropDataObject::FromBytes(with(header(4, 1), std::string(4, '\0'))),
       E_INVALIDARG, false},
      {"no files", shellsim::DropDataObject::FromPaths({}), E_INVALIDARG, false},
      {"unterminated name", shellsim::DropDataObject::FromBytes(with(header(20, 1), Utf16Le(u"C:\\a.txt"))),
       E_INVALIDARG, false},
      {"second name cut", shellsim::DropDataObject::FromBytes(with(header(20, 1), Utf16Le(std::u16string(u"C:\\a.txt\0C:\\b.t", 15)))),
       S_OK, true},
      {"ANSI names", shellsim::DropDataObject::FromBytes(with(header(20, 0), std::string("C:\\a.txt\0C:\\b.zip\0\0", 20))),
       S_OK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.data, nullptr);
    Handler handler(c.data);
    c.data->Release();
    EXPECT_EQ(handler.initialize_result(), c.expected);
    HRESULT result;
    // Three items are the separator and the two commands.
    EXPECT_EQ(handler.Menu(&result).size(), c.items ? 3u : 0u);
  }
}

TEST_F(ContextMenuTest, BuildsTheMenuAtTheIndexWithFourIds) {
  Handler handler({u"C:\\a.txt"});
  HMENU menu = platform::NewPopupMenu();
  platform::MenuEntry open;
  open.command_id = 7;
  open.text = u"Open";
  platform::MenuEntry print = open;
  print.text = u"Print";
  platform::InsertMenuEntry(menu, 0, open);
  platform::InsertMenuEntry(menu, 1, print);
  // Inserted at position 1, between Open and Print, with ids 200 to 203 free; the answer is again
  // four ids.
  ASSERT_EQ(handler.menu()->QueryContextMenu(menu, 1, 200, 203, CMF_NORMAL), 4);
  std::vector<std::u16string> texts;
  std::vector<uint32_t> ids;
  std::vector<platform::MenuEntry> entries;
  platform::MenuEntry entry;
  for (uint32_t i = 0; platform::GetMenuEntry(menu, i, &entry); ++i) {
    texts.push_back(entry.type == platform::MenuEntryType::Separator ? u"-" : entry.text);
    ids.push_back(entry.command_id);
    entries.push_back(entry);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Open", u"-", u"Convert to PDF in Zelvo KestravPDF",
                                                u"Combine supported files in Zelvo KestravPDF...", u"Print"}));
  // The existing entries keep id 7; the separator and the two items take 201 to 203, leaving 200
  // unused.
  EXPECT_EQ(ids, (std::vector<uint32_t>{7, 201, 202, 203, 7}));
  for (int i : {2, 3}) {
    EXPECT_TRUE(entries[i].enabled);
    // Each item shows one 24-bit, 16 by 16 image for both check states.
    EXPECT_EQ(entries[i].checked_bitmap, entries[i].unchecked_bitmap);
    platform::BitmapFormat format;
    ASSERT_TRUE(platform::GetBitmapFormat(entries[i].checked_bitmap, &format));
    EXPECT_EQ(format.width, 16);
    EXPECT_EQ(format.height, 16);
    EXPECT_EQ(format.bits_per_pixel, 24);
  }
  EXPECT_NE(entries[2].checked_bitmap, entries[3].checked_bitmap);
  platform::DestroyPopupMenu(menu);
}

TEST_F(ContextMenuTest, AddsNothingForDefaultOnlyOrTooFewIds) {
  Handler handler({u"C:\\a.txt"});
  HRESULT result;
  // Default-only menus get nothing, however wide the id range.
  EXPECT_TRUE(handler.Menu(&result, 100, 0x7FFF, CMF_DEFAULTONLY).empty());
  EXPECT_EQ(result, S_OK);
  // Ids 100 to 102 leave room past the first id for only two of the three ids the items need.
  EXPECT_TRUE(handler.Menu(&result, 100, 102).empty());
  EXPECT_EQ(result, S_OK);
  // At the top of the id range only one id past the first fits, so nothing is added.
  EXPECT_TRUE(handler.Menu(&result, 0xFFFFFFFE, 0xFFFFFFFF).empty());
  std::vector<UINT> ids;
  // With room, other flags still give the items, and the ids used come back as 101 to 103.
  EXPECT_EQ(handler.Menu(&result, 100, 103, CMF_EXPLORE, &ids).size(), 3u);
  EXPECT_EQ(result, 4);
  EXPECT_EQ(ids, (std::vector<UINT>{101, 102, 103}));
}

TEST_F(ContextMenuTest, WritesItsEntryPointsAsDebugOutput) {
  // ZV_DEBUG_OUTPUT names a file that gets one line per entry point called; Invoke is not called
  // here, so two lines are expected.
  const std::string log = TheInstallation().base + "/debug.log";
  ::unlink(log.c_str());
  ::setenv("ZV_DEBUG_OUTPUT", log.c_str(), 1);
  {
    Handler handler({u"C:\\a.txt"});
    HRESULT result;
    handler.Menu(&result);
  }
  ::unsetenv("ZV_DEBUG_OUTPUT");
  EXPECT_EQ(ReadFile(log), "Initialize\nQueryContextMenu\n");
}

TEST_F(ContextMenuTest, PathsOfAnyLengthStayWhole) {
  // A temporary folder and a selected path past 260 units.
  std::string folder = TheInstallation().temp + "/long";
  while (folder.size() < 300) folder += "/folder_of_a_long_path";
  std::string error;
  ASSERT_TRUE(platform::MakeDirectories(folder, &error)) << error;
  ::setenv("TMPDIR", folder.c_str(), 1);
  // The selected path is 3 + 290 + 5 = 298 units, and the folder above was grown past 300
  // characters.
  const std::u16string path = u"C:\\" + std::u16string(290, u'n') + u".docx";
  Handler handler({path});
  ASSERT_EQ(handler.Invoke(2), S_OK);
  const auto record = WaitForRecord();
  ASSERT_EQ(record.size(), 3u);
  // The list file lands in the long TMPDIR folder with its zel prefix, and the long path is
  // written whole.
  EXPECT_EQ(record[2].substr(0, folder.size() + 4), folder + "/zel");
  EXPECT_EQ(ReadFile(record[2]), Utf16Le(path));
  RemoveTree(TheInstallation().temp + "/long");
}

TEST_F(ContextMenuTest, NoListFileMeansNoEditor) {
  Handler handler({u"C:\\a.txt"});
  // No temporary folder.
  ::setenv("TMPDIR", (TheInstallation().base + "/missing").c_str(), 1);
  // A TMPDIR that does not exist leaves no list file; Invoke still answers S_OK, and no editor is
  // started.
  EXPECT_EQ(handler.Invoke(2), S_OK);
  ::setenv("TMPDIR", TheInstallation().temp.c_str(), 1);
  EXPECT_TRUE(NoEditorStarted());

  // A list file that cannot be written whole is removed and nothing starts.
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Five bytes cannot hold the 16-byte list for C:\a.txt, so the write comes out short.
  small.rlim_cur = 5;
  // SIGXFSZ is ignored so that passing the size limit fails the write instead of ending the test
  // process.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const HRESULT result = handler.Invoke(2);
  // The limit and the signal's handler are restored before any check can end the test early.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, S_OK);
  // The partly written list file was removed.
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(NoEditorStarted());
}

}  // namespace
}  // namespace sendpdf_test
