#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/run_command.h"
#include "hostsim/script.h"
#include "hostsim/tests/run_program.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "testdata/testdata.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kDocument[] = R"({"pages": [{"width": 612, "height": 792, "objects": [
    {"type": "text", "text": "Hello", "matrix": [1, 0, 0, 1, 72, 700]},
    {"type": "path", "path": "M 72 600 L 300 600 L 300 500 Z", "fill": [1, 0, 0]}]}]})";

// Runs the plug-in on kDocument with the script (written as NAME.txt), its
// result going to NAME.json, and any further arguments.
Outcome RunPlugIn(const TempDir& dir, const std::string& script, const std::string& name = "result",
                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Write("doc.json", kDocument),
                                   "--script", dir.Write(name + ".txt", script), "--out", dir.Path(name + ".json")};
  args.insert(args.end(), more.begin(), more.end());
  return RunProgram(args, dir);
}

json ReadResult(const TempDir& dir, const std::string& name = "result") {
  std::ifstream in(dir.Path(name + ".json"));
  return json::parse(in);
}

TEST(RunProgramTest, LoadsThePlugInAndReportsItsRegistrations) {
  TempDir dir;
  const Outcome run = RunPlugIn(dir, "# nothing to do yet\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  EXPECT_THAT(run.out,
              HasSubstr("Pagewright_SelectTool  object handler PageObject  selection handler SelectPageObject"));
  EXPECT_THAT(run.out, HasSubstr("capture handler CapturePageObject (12 words)"));
  EXPECT_THAT(run.out, HasSubstr("property provider 99"));

  const json result = ReadResult(dir);
  EXPECT_EQ(result["plugIn"]["name"], "ZelvoInnerPluginPagewright");
  EXPECT_EQ(result["plugIn"]["versionValue"], 0x02010004);
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["registrations"]["tools"][0]["name"], "Pagewright_SelectTool");
  EXPECT_EQ(result["registrations"]["handlers"]["selection"][0]["name"], "SelectPageObject");
  EXPECT_EQ(result["document"]["pages"][0]["objects"].size(), 2u);
  EXPECT_EQ(result["events"].back(), "PlugInExit -> 1");
}

// The road of one request: pick the select tool, drag an object, undo and
// redo the move; the picture shows the view as the person sees it.
TEST(RunProgramTest, APersonMovesAnObjectUndoesAndRedoesItAndTheViewIsPictured) {
  TempDir dir;
  const std::string script =
      "tool Pagewright_SelectTool\n"
      "drag 260 222 300 242   # page (250, 580) by (40, -20)\n"
      "undo\nredo\n";
  const Outcome run = RunPlugIn(dir, script, "result", {"--png", dir.Path("view.png")});
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json result = ReadResult(dir);
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["activeTool"], "Pagewright_SelectTool");
  EXPECT_EQ(result["undo"], json::parse(R"([{"title": "Move Objects", "done": true}])"));
  EXPECT_EQ(result["document"]["pages"][0]["objects"][1]["bbox"], json::parse("[112, 480, 340, 580]"));
  // The host sees the moved object selected, on the first page, where the
  // select tool's selection handler holds the document's selection.
  EXPECT_EQ(result["document"]["selection"], json::parse("[[0, 1]]"));
  EXPECT_EQ(result["document"]["focus"], json::parse(R"({"handler": "SelectPageObject", "page": 0})"));
  EXPECT_EQ(result["document"]["views"], json::parse(R"([{"zoom": 1, "rotation": 0}])"));

  // A PNG of the view's 800 x 600 pixels (IHDR, PNG 11.2.2).
  std::ifstream png(dir.Path("view.png"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x03\x20\0\0\x02\x58", 8));
}

// Two objects picked by a click and a Ctrl-click are dragged onto the second
// page through the plug-in library; undo and redo restore each side exactly,
// and the picture shows the moved objects framed, grips on the focus only.
TEST(RunProgramTest, ObjectsDraggedOntoAnotherPageMoveThereInOneStepThatUndoesAndRedoesExactly) {
  ZV_REQUIRE(std::system("command -v pngtopnm > /dev/null 2>&1") == 0, "pngtopnm (netpbm)");
  TempDir dir;
  // Two pages of 400 x 200 at zoom 1: device y 10 to 210 and 220 to 420.
  const std::string doc = dir.Write("doc.json", R"({"pages": [
      {"width": 400, "height": 200, "objects": [
        {"type": "image", "width": 4, "height": 3, "matrix": [40, 0, 0, 30, 20, 120]},
        {"type": "image", "width": 4, "height": 3, "matrix": [40, 0, 0, 30, 100, 120]}]},
      {"width": 400, "height": 200, "objects": []}]})");
  const std::string pick =
      "tool Pagewright_SelectTool\n"
      "down 50 75\nup 50 75\n"
      "down 130 75 ctrl\nup 130 75 ctrl\n";
  const std::string drag = "drag 50 75 50 285\n";  // 210 pixels down: the same place on page 2
  auto run = [&](const std::string& name, const std::string& script) {
    const Outcome outcome =
        RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--script", dir.Write(name + ".txt", script),
                    "--out", dir.Path(name + ".json"), "--png", dir.Path(name + ".png")},
                   dir);
    EXPECT_EQ(outcome.code, kRunClean) << outcome.err;
    std::ifstream in(dir.Path(name + ".json"));
    json result = json::parse(in);
    EXPECT_EQ(result["errors"], json::array()) << name;
    return result;
  };
  const json picked = run("picked", pick);
  const json moved = run("moved", pick + drag);
  const json undone = run("undone", pick + drag + "undo\n");
  const json redone = run("redone", pick + drag + "undo\nredo\n");

  const json& pages = moved["document"]["pages"];
  EXPECT_EQ(pages[0]["objects"], json::array());
  ASSERT_EQ(pages[1]["objects"].size(), 2u);
  EXPECT_EQ(pages[1]["objects"][0]["bbox"], json::parse("[20, 120, 60, 150]"));
  EXPECT_EQ(pages[1]["objects"][1]["bbox"], json::parse("[100, 120, 140, 150]"));
  EXPECT_EQ(moved["undo"], json::parse(R"([{"title": "Move Objects", "done": true}])"));
  EXPECT_EQ(undone["document"]["pages"], picked["document"]["pages"]);
  EXPECT_EQ(undone["undo"], json::parse(R"([{"title": "Move Objects", "done": false}])"));
  EXPECT_EQ(redone["document"]["pages"], pages);

  const DecodedPicture picture(dir.Path("moved.png"), dir);
  ASSERT_TRUE(picture.ok());
  constexpr int32_t kFrame = 0x2E6DAD;
  EXPECT_EQ(picture.At(30, 285), kFrame);     // the first object's frame, on page 2
  EXPECT_EQ(picture.At(28, 268), kFrame);     // its top-left grip: it has the focus
  EXPECT_EQ(picture.At(110, 285), kFrame);    // the second object's frame
  EXPECT_EQ(picture.At(108, 268), 0xFFFFFF);  // and no grip
  EXPECT_EQ(picture.At(50, 75), 0xFFFFFF);    // page 1 is empty where they were
}

TEST(RunProgramTest, BadInputIsReportedWithTheFieldAndExitCodeTwo) {
  TempDir dir;
  const std::string plugin = PAGEWRIGHT_PLUGIN;
  const std::string out = dir.Path("result.json");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"run", "--plugin", plugin, "--doc", dir.Write("a.json", R"({"pages": [{"width": 10}]})"), "--out", out},
       "pages[0].height: missing"},
      {{"run", "--plugin", plugin, "--doc", dir.Write("b.json", "{ not json"), "--out", out}, "is not JSON"},
      {{"run", "--plugin", plugin, "--doc", dir.Path("none.json"), "--out", out}, "does not exist"},
      {{"run", "--plugin", plugin, "--doc", dir.Write("c.json", kDocument), "--script",
        dir.Write("s.txt", "undo\nfly 3\n"), "--out", out},
       "script line 2: unknown action \"fly\""},
      {{"run", "--plugin", plugin, "--doc", dir.Write("d.json", kDocument), "--script", dir.Write("t.txt", "undo\n"),
        "--out", out},
       "script line 1: nothing left to undo"},
      {{"run", "--plugin", plugin, "--doc", dir.Write("e.json", kDocument)}, "usage: hostsim run"},
      // Numbers too large for a double are not JSON numbers: the place is named.
      {{"run", "--plugin", plugin, "--doc", dir.Write("g.json", "7E777"), "--out", out},
       "line 1, column 5: [json.exception.out_of_range.406] number overflow parsing '7E777'"},
      {{"run", "--plugin", plugin, "--doc", dir.Write("h.json", "{\"pages\": [\n {\"width\": 1e400}]}"), "--out", out},
       "line 2, column 16: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {{"run", "--plugin", plugin, "--doc", dir.Write("f.json", kDocument), "--script",
        dir.Write("u.txt", "tool Pagewright_Nothing\n"), "--out", out},
       "script line 1: no tool is registered as \"Pagewright_Nothing\""},
  };
  for (const Case& c : cases) {
    const Outcome run = RunProgram(c.args, dir);
    EXPECT_EQ(run.code, kRunBadInput) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

// What hostsim writes it reads back: a drag at the smallest zoom to the edge
// of the device range stops where the page space ends, and the result is a
// document file that runs again to the same document.
// What other programs leave on the clipboard stays beside what the plug-in
// copies: a Ctrl-drag copy puts the exchange format, and the result lists
// every format with its size and the Unicode text.
TEST(RunProgramTest, TheClipboardHoldsWhatOtherProgramsAndTheCopyDragPut) {
  TempDir dir;
  const std::string script =
      "clipboard text Hello  there\\nsecond # line\n"
      "tool Pagewright_SelectTool\n"
      "down 260 222\nup 260 222\n"
      "drag 260 222 300 242 ctrl\n"
      "clipboard get " + dir.Path("exchange.bin") + " Zelvo PageObject Exchange v6.1\n"
      "snapshot " + dir.Path("view.png") + "\n"
      "clipboard put " + dir.Path("view.png") + " CF_BITMAP\n"
      "clipboard get " + dir.Path("view.dib") + " CF_DIB\n"
      "clipboard put " + dir.Path("exchange.bin") + " Another Format\n";
  const Outcome run = RunPlugIn(dir, script);
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json result = ReadResult(dir);
  EXPECT_EQ(result["errors"], json::array());
  const json& clipboard = result["clipboard"];
  EXPECT_EQ(clipboard["text"], "Hello  there\r\nsecond # line");
  ASSERT_EQ(clipboard["formats"].size(), 4u);
  EXPECT_EQ(clipboard["formats"][0]["name"], "CF_UNICODETEXT");
  EXPECT_EQ(clipboard["formats"][0]["size"], 2 * (std::string("Hello  there\r\nsecond # line").size() + 1));
  EXPECT_EQ(clipboard["formats"][1]["name"], "Zelvo PageObject Exchange v6.1");
  EXPECT_GE(clipboard["formats"][1]["id"], 0xC000);
  EXPECT_EQ(clipboard["formats"][2]["name"], "CF_BITMAP");
  // The view's 800 x 600 pixels, opaque: 24-bit rows after a 40-byte header.
  EXPECT_EQ(clipboard["formats"][2]["size"], 40 + 800 * 3 * 600);
  EXPECT_EQ(clipboard["formats"][3]["name"], "Another Format");
  EXPECT_EQ(clipboard["formats"][3]["size"], clipboard["formats"][1]["size"]);
  std::ifstream dib(dir.Path("view.dib"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dib), {}).size(), 40u + 800 * 3 * 600);

  const std::string cleared = "clipboard text x\nclipboard clear\n";
  ASSERT_EQ(RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Path("doc.json"), "--script",
                        dir.Write("clear.txt", cleared), "--out", dir.Path("cleared.json")},
                       dir)
                .code,
            kRunClean);
  std::ifstream cleared_in(dir.Path("cleared.json"));
  EXPECT_EQ(json::parse(cleared_in)["clipboard"], json::parse(R"({"formats": [], "text": null})"));

  // A format the clipboard does not hold, a file that is no PNG for a bitmap.
  for (const std::string& bad : {"clipboard get " + dir.Path("x") + " CF_DIB\n",
                                 "clipboard put " + dir.Path("doc.json") + " CF_BITMAP\n",
                                 "clipboard put " + dir.Path("missing") + " CF_TEXT\n", std::string("clipboard put x\n")}) {
    const Outcome failed = RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Path("doc.json"),
                                       "--script", dir.Write("bad.txt", bad), "--out", dir.Path("bad.json")},
                                      dir);
    EXPECT_EQ(failed.code, kRunBadInput) << bad;
    EXPECT_THAT(failed.err, HasSubstr("script line 1")) << bad;
  }
}

json RunAndRead(const std::string& script, const TempDir& dir, const std::string& name) {
  const Outcome run = RunPlugIn(dir, script, name);
  EXPECT_EQ(run.code, kRunClean) << run.err;
  return ReadResult(dir, name);
}

// A person copies the red shape with Ctrl+C and pastes it twice with Ctrl+V
// in the same view at zoom 1: each copy lands 10 pixels (10 points) right
// of and below the one before, each paste one step that undoes alone.
TEST(RunProgramTest, CtrlCAndCtrlVPasteCopiesTenPixelsApart) {
  TempDir dir;
  const json result = RunAndRead(
      "clipboard text left by another program\n"
      "tool Pagewright_SelectTool\n"
      "down 260 222\nup 260 222\n"
      "key C ctrl\nkey V ctrl\nkey V ctrl\nundo\n",
      dir, "paste");
  EXPECT_EQ(result["errors"], json::array());
  const json& objects = result["document"]["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1]["bbox"], json::parse("[72, 500, 300, 600]"));
  EXPECT_EQ(objects[2]["bbox"], json::parse("[82, 490, 310, 590]"));
  json original = objects[1], copy = objects[2];
  for (json* o : {&original, &copy}) o->erase("bbox"), o->erase("path");
  EXPECT_EQ(original, copy);
  EXPECT_EQ(result["undo"], json::parse(R"([{"title": "Paste Objects", "done": true},
                                             {"title": "Paste Objects", "done": false}])"));
  // The exchange format beat the text, which stays beside it.
  EXPECT_EQ(result["clipboard"]["text"], "left by another program");
  ASSERT_EQ(result["clipboard"]["formats"].size(), 2u);
  EXPECT_EQ(result["clipboard"]["formats"][1]["name"], "Zelvo PageObject Exchange v6.1");
}

// Delete with the key and cut with the command take the selection out in
// one step each; before any page view holds a selection there is none to delete.
TEST(RunProgramTest, DeleteAndCutTakeTheSelectionOutAndPasteBringsItBack) {
  TempDir dir;
  const json result = RunAndRead(
      "tool Pagewright_SelectTool\n"
      "command delete\n"
      "down 260 222\nup 260 222\nkey Delete\nundo\n"
      "down 260 222\nup 260 222\ncommand cut\ncommand paste\n",
      dir, "cut");
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["undo"], json::parse(R"([{"title": "Delete Objects", "done": true},
                                             {"title": "Paste Objects", "done": true}])"));
  const json& events = result["events"];
  EXPECT_NE(std::find(events.begin(), events.end(), "command delete: no selection"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "command paste: ran"), events.end());
  const json& objects = result["document"]["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 2u);
  // Pasted where it was cut from, 10 pixels on: its page view wrote it.
  EXPECT_EQ(objects[1]["bbox"], json::parse("[82, 490, 310, 590]"));
}

// Exchange data another program put that no copy writes changes nothing and
// leaves nothing behind; a count past the data stops at its end.
TEST(RunProgramTest, MalformedExchangeDataPastedWithCtrlVChangesNothing) {
  TempDir dir;
  auto blob = [](int32_t count, int32_t rotation, float left) {
    std::string bytes = "HSA1V" + std::string(16, '\0');
    auto item = [&](char tag, const void* value) {
      bytes += tag;
      bytes.append(static_cast<const char*>(value), 4);
    };
    item('I', &count);
    item('I', &rotation);
    const float box[4] = {left, 500, 300, 600};
    for (const float& side : box) item('F', &side);
    return bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::string> blobs = {blob(-1, 0, 72), blob(INT32_MAX, 0, 72), blob(1, 45, 72),
                                          blob(1, INT32_MIN, 72), blob(1, 0, nan), blob(1, 0, 72).substr(0, 30)};
  std::string script = "tool Pagewright_SelectTool\n";
  for (size_t i = 0; i < blobs.size(); ++i) {
    const std::string file = dir.Write("blob" + std::to_string(i), blobs[i]);
    script += "clipboard put " + file + " Zelvo PageObject Exchange v6.1\nkey V ctrl\n";
  }
  const json result = RunAndRead(script, dir, "malformed");
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["undo"], json::array());
  EXPECT_EQ(result["document"]["pages"][0]["objects"].size(), 2u);
}

TEST(RunProgramTest, AResultIsADocumentFileEvenAfterADragToTheEdgeOfTheDeviceRange) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", R"({"view": {"zoom": 0.01}, "pages": [
      {"width": 1000, "height": 1000, "objects": [
        {"type": "path", "path": "M 100 100 L 900 100 L 900 900 Z", "fill": [1, 0, 0]},
        {"type": "image", "width": 4, "height": 3, "matrix": [800, 0, 0, 600, 100, 100]}]}]})");
  // At zoom 0.01 the page spans 10 x 10 pixels from (10, 10).
  const std::string script = dir.Write("s.txt",
                                       "tool Pagewright_SelectTool\n"
                                       "drag 17 17 100000 -100000\n"
                                       "drag 17 18 -100000 100000\n");
  const Outcome first =
      RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--script", script, "--out", dir.Path("1.json")},
                 dir);
  ASSERT_EQ(first.code, kRunClean) << first.err;
  const json result = ReadResult(dir, "1");
  ASSERT_EQ(result["undo"].size(), 2u);
  for (const json& object : result["document"]["pages"][0]["objects"]) {
    for (const json& number : object["bbox"]) EXPECT_TRUE(number.is_number()) << object.dump();
  }
  const std::string again = dir.Write("again.json", result["document"].dump());
  const Outcome second =
      RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", again, "--out", dir.Path("2.json")}, dir);
  ASSERT_EQ(second.code, kRunClean) << second.err;
  std::ifstream in2(dir.Path("2.json"));
  EXPECT_EQ(json::parse(in2)["document"]["pages"], result["document"]["pages"]);
}

TEST(RunProgramTest, APlugInThatCannotBeLoadedIsAFault) {
  TempDir dir;
  const Outcome run = RunProgram({"run", "--plugin", dir.Write("fake.so", "not a library"), "--doc",
                                  dir.Write("doc.json", kDocument), "--out", dir.Path("result.json")},
                                 dir);
  EXPECT_EQ(run.code, kRunPlugInFaults);
  EXPECT_THAT(run.err, HasSubstr("cannot load"));
}

TEST(RunProgramTest, PicturesAreWrittenOnTheWayAndChoicesNoPopupTookAreReported) {
  TempDir dir;
  const Outcome run = RunPlugIn(dir, "snapshot " + dir.Path("now.png") + "\nchoose 32823\nchoose cancel\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  EXPECT_THAT(run.err, HasSubstr("a choice queued with choose (32823) was never used"));
  const json result = ReadResult(dir);
  EXPECT_EQ(result["unusedChoices"], json::array({32823, "cancel"}));
  EXPECT_EQ(result["popupMenus"], json::array());
  std::ifstream png(dir.Path("now.png"), std::ios::binary);
  std::string header(24, '\0');
  ASSERT_TRUE(png.read(&header[0], 24));
  EXPECT_EQ(header.substr(1, 3), "PNG");
  // Width and height, big-endian, in the header chunk: the view's 800 x 600.
  EXPECT_EQ(static_cast<unsigned char>(header[18]) << 8 | static_cast<unsigned char>(header[19]), 800);
  EXPECT_EQ(static_cast<unsigned char>(header[22]) << 8 | static_cast<unsigned char>(header[23]), 600);

  // Below a file no folder can be made, whoever runs the test.
  const std::string nowhere = dir.Write("a-file", "x") + "/dir/now.png";
  const Outcome bad = RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Path("doc.json"), "--script",
                                  dir.Write("bad.txt", "snapshot " + nowhere + "\n"), "--out", dir.Path("bad.json")},
                                 dir);
  EXPECT_EQ(bad.code, kRunBadInput);
  EXPECT_THAT(bad.err, HasSubstr("script line 1: cannot write " + nowhere));
}

// A person clicks the red shape and holds the right arrow for five repeats:
// at zoom 1 it moves 5 points right in one undo step. The host's own
// commands reach the select tool's selection handler.
TEST(RunProgramTest, FivePressesOfTheRightArrowMoveTheShapeInOneStepAndHostCommandsReachTheSelection) {
  TempDir dir;
  const std::string script =
      "tool Pagewright_SelectTool\n"
      "command selectall   # no page view holds a selection yet\n"
      "down 200 240\nup 200 240\n"
      "keydown Right\nkeydown Right\nkeydown Right\nkeydown Right\nkeydown Right\nkeyup Right\n"
      "command copy\ncommand selectnone\ncommand delete\ncommand 32775\n";
  const Outcome run = RunPlugIn(dir, script);
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json result = ReadResult(dir);
  EXPECT_EQ(result["errors"], json::array());
  EXPECT_EQ(result["undo"], json::parse(R"([{"title": "Resize Objects", "done": true}])"));
  EXPECT_EQ(result["document"]["pages"][0]["objects"][1]["bbox"], json::parse("[77, 500, 305, 600]"));
  std::vector<std::string> commands;
  for (const json& event : result["events"]) {
    const std::string text = event.get<std::string>();
    if (text.rfind("command ", 0) == 0) commands.push_back(text);
  }
  EXPECT_THAT(commands, ElementsAre("command selectall: no selection", "command copy: ran",
                                    "command selectnone: ran", "command delete: disabled",
                                    "command 32775: no command filter took it"));
}

// A drag let go where it moves nothing records nothing: a step would change
// nothing and cut the person's redo.
TEST(RunProgramTest, ADragThatMovesNothingRecordsNothing) {
  // The triangle lies at device (82, 202) to (310, 302), (202, 322) to
  // (302, 550) in the view turned 270; its top grip is at (196, 202).
  const char* select = "tool Pagewright_SelectTool\ndown 200 240\nup 200 240\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> steps;
  } cases[] = {
      {"released where it was pressed", std::string(select) + "down 200 240\nmove 260 280\nup 200 240\n", {}},
      {"the selection deleted under the press",
       std::string(select) + "down 200 240\nmove 260 280\ncommand delete\nmove 250 270\nup 200 240\n", {}},
      {"ended by the right button, the view turned",
       "rotate 270\ntool Pagewright_SelectTool\ndown 250 430\nmove -8 -8\nrup 250 430\n", {}},
      {"the top grip along its side", std::string(select) + "down 196 202\nmove 216 202\nup 216 202\n", {}},
      {"the top grip up", std::string(select) + "down 196 202\nmove 196 182\nup 196 182\n", {"Resize Objects"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Outcome run = RunPlugIn(dir, c.script);
    ASSERT_EQ(run.code, kRunClean) << c.name << run.err;
    const json result = ReadResult(dir);
    std::vector<std::string> titles;
    for (const json& step : result["undo"]) titles.push_back(step["title"]);
    EXPECT_EQ(titles, c.steps) << c.name;
  }
}

TEST(ScriptTest, ActionsAreCheckedBeforeAnythingRuns) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("# comment\n\nanswer yes  # trailing\nundo 2\nredo\n", &actions, &error)) << error;
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].line, 3);
  EXPECT_THAT(actions[0].args, ElementsAre("yes"));

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"answer\n", "script line 1: usage: answer"},
      {"answer maybe\n", "unknown answer \"maybe\""},
      {"undo 0\n", "from 1 to 10000"},
      {"\nredo 1 2\n", "script line 2: usage: redo [count]"},
      {"down 10\n", "usage: down X Y [ctrl] [shift]"},
      {"move 10 x\n", "\"x\" is not a device coordinate"},
      {"up 10 10 alt\n", "unknown key \"alt\""},
      {"drag 1 2 3 4 ctrl shift more\n", "usage: drag X1 Y1 X2 Y2"},
      {"dblclick 200000 0\n", "is not a device coordinate"},
      {"key\n", "usage: key NAME [ctrl] [shift] [alt]"},
      {"key Meta\n", "unknown key \"Meta\""},
      {"keydown a\n", "unknown key \"a\""},
      {"keyup A super\n", "unknown key \"super\" held"},
      {"choose 0\n", "neither a command id"},
      {"choose 65536\n", "neither a command id"},
      {"choose -3\n", "neither a command id"},
      {"choose 1 a.png b.png\n", "usage: choose COMMAND|cancel [FILE]"},
      {"snapshot\n", "usage: snapshot FILE"},
      {"command\n", "usage: command NAME|ID"},
      {"command explode\n", "unknown command \"explode\""},
      {"command 0\n", "unknown command \"0\""},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseScript(b.text, &actions, &error)) << b.text;
    EXPECT_THAT(error, HasSubstr(b.error)) << b.text;
  }
}

void NoOp(void*) {}

TEST(ScriptTest, UndoRedoAndAnswersActOnTheActiveDocument) {
  hostsim_test::TestPlugIn plugin;
  Host host;
  Document* document = host.NewDocument("d");
  host.SetActiveDocument(document);
  ASSERT_TRUE(host.LoadPlugIn(&hostsim_test::TestPlugIn::Main));
  UndoItemCallbacks record{sizeof(UndoItemCallbacks), nullptr, &NoOp, &NoOp, &NoOp};
  ASSERT_EQ(HostAppPushUndoItem(u"one", HostAppGetActiveDocument(), 0, &record), 1);
  ASSERT_EQ(HostAppPushUndoItem(u"two", HostAppGetActiveDocument(), 0, &record), 1);
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("undo 2\nredo\nanswer no\n", &actions, &error));
  ASSERT_TRUE(RunScript(actions, &host, &error)) << error;
  EXPECT_EQ(document->undo.done_count(), 1u);
  EXPECT_EQ(HostUIMessageBox(u"Sure?", 4, nullptr, 0, nullptr), kAnswerNo);
  host.UnloadPlugIn();
  EXPECT_THAT(host.errors(), ElementsAre());
}

// The road of the context menu: a right click on the shape, "Shear" chosen,
// 30 typed into the number dialog and OK pressed: one undo step, the menu
// with its greyed items and the dialog in the result.
TEST(RunProgramTest, ShearThroughTheContextMenuAndTheNumberDialog) {
  TempDir dir;
  const std::string script =
      "tool Pagewright_SelectTool\n"
      "choose 32793\n"
      "rdown 200 240\nrup 200 240\n"
      "dlg type 1001 30\n"
      "dlg ok\n";
  const Outcome run = RunPlugIn(dir, script);
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json result = ReadResult(dir);
  const json& matrix = result["document"]["pages"][0]["objects"][1]["matrix"];
  EXPECT_NEAR(matrix[2].get<double>(), std::tan(30 * 3.1415925 / 180), 1e-4);
  ASSERT_EQ(result["undo"].size(), 1u);
  ASSERT_EQ(result["popupMenus"].size(), 1u);
  EXPECT_EQ(result["popupMenus"][0]["choice"], 32793);
  bool convert_greyed = false;
  for (const json& item : result["popupMenus"][0]["items"]) {
    if (item.value("command", 0) == 32847) convert_greyed = item["grey"].get<bool>();
  }
  EXPECT_TRUE(convert_greyed);  // a path is no text
  ASSERT_EQ(result["dialogs"].size(), 1u);
  const json& dialog = result["dialogs"][0];
  EXPECT_EQ(dialog["template"], 1032);
  EXPECT_EQ(dialog["caption"], "Shear");
  EXPECT_EQ(dialog["result"], 1);
  bool field_seen = false;
  for (const json& control : dialog["controls"]) {
    if (control["id"] == 1001) {
      EXPECT_EQ(control["text"], "30");
      field_seen = true;
    }
  }
  EXPECT_TRUE(field_seen);
}

TEST(RunProgramTest, ADialogTakesOnlyItsOwnLinesAndAScriptEndingInsideCancelsIt) {
  TempDir dir;
  const std::string opening = "tool Pagewright_SelectTool\nchoose 32793\nrdown 200 240\nrup 200 240\n";
  const Outcome ended = RunPlugIn(dir, opening + "dlg type 1001 45\n", "a");
  ASSERT_EQ(ended.code, kRunClean) << ended.err;
  const json result = ReadResult(dir, "a");
  EXPECT_EQ(result["dialogs"][0]["result"], 2);
  EXPECT_EQ(result["dialogs"][0]["cancelledAtScriptEnd"], true);
  EXPECT_EQ(result["undo"].size(), 0u);
  bool said = false;
  for (const json& event : result["events"]) said |= event.get<std::string>().find("ended inside dialog 1032") != std::string::npos;
  EXPECT_TRUE(said);

  const Outcome wrong = RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Path("doc.json"), "--script",
                                    dir.Write("b.txt", opening + "down 10 10\ndlg ok\n"), "--out", dir.Path("b.json")},
                                   dir);
  EXPECT_EQ(wrong.code, kRunBadInput);
  EXPECT_THAT(wrong.err, HasSubstr("script line 5: down while dialog 1032 is open"));
}

TEST(ScriptTest, DialogGesturesAreCheckedBeforeAnythingRuns) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("dlg type 1001 3 0\ndlg 1032 key 1001 A ctrl\ndlg slide 5 -3\ndlg drag 1 2 3 4\ndlg move -5 7\n"
                          "dlg 1154 key 0 Down\ndlg ok\n",
                          &actions, &error))
      << error;
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"dlg\n", "usage: dlg"},
      {"dlg 1032\n", "usage: dlg"},
      {"dlg wave 3\n", "unknown dialog gesture \"wave\""},
      {"dlg type\n", "wrong number of words for dlg type"},
      {"dlg click x\n", "\"x\" is not a control id"},
      {"dlg key 1001 Meta\n", "unknown key \"Meta\""},
      {"dlg key 1001 A hyper\n", "unknown key \"hyper\" held"},
      {"dlg check 5 maybe\n", "dlg check takes on or off"},
      {"dlg select 5 first\n", "is not a whole number"},
      {"dlg press 1\n", "wrong number of words for dlg press"},
      {"dlg press 1 y\n", "\"y\" is not a coordinate"},
      {"dlg move 4\n", "wrong number of words for dlg move"},
      {"dlg move 4 far\n", "\"far\" is not a coordinate"},
      {"dlg ok now\n", "wrong number of words for dlg ok"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(ParseScript(b.text, &actions, &error)) << b.text;
    EXPECT_THAT(error, HasSubstr(b.error)) << b.text;
  }
}

}  // namespace
}  // namespace hostsim
