// `hostsim run` as a person runs it from a shell: what it writes and what it
// leaves alone, how a script's `close` ends the run, the files it refuses,
// and what it paints of a stroke's style.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

json ReadResultFile(const std::string& path) { return json::parse(FileText(path)); }

// A file of the person's named by --out: a run that cannot take the
// document (a field out of range, a mistyped plug-in path, an image file
// that is a pipe or a folder) fails and leaves the file as it was.
TEST(HostsimProgramTest, ARunThatCannotTakeTheDocumentLeavesTheFileNamedForTheResultAlone) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("pipe.ppm").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.Path("folder.ppm").c_str(), 0700), 0);
  struct Case {
    const char* what;
    const char* document;
    std::string plugin;
    int code;
    const char* message;
  } cases[] = {
      {"field out of range",
       R"({"pages":[{"width":612,"height":792,"objects":[
           {"type":"text","text":"My report","size":14,"matrix":[1,0,0,1,72,700]},
           {"type":"path","path":"M 72 600 L 300 600 L 300 500 Z","fill":[0.9,0.2,0.1],"lineWidth":-2}]}]})",
       PAGEWRIGHT_PLUGIN, kRunBadInput, "lineWidth"},
      {"mistyped plug-in", R"({"pages":[{"width":612,"height":792,"objects":[]}]})",
       dir.Path("libpagewrite.so"), kRunPlugInFaults, "the plug-in did not load"},
      {"pipe", R"({"pages":[{"width":612,"height":792,"objects":[
           {"type":"image","pixels":"pipe.ppm","matrix":[100,0,0,100,10,10]}]}]})",
       PAGEWRIGHT_PLUGIN, kRunBadInput, "pipe.ppm is not a regular file"},
      {"folder", R"({"pages":[{"width":612,"height":792,"objects":[
           {"type":"image","pixels":"folder.ppm","matrix":[100,0,0,100,10,10]}]}]})",
       PAGEWRIGHT_PLUGIN, kRunBadInput, "folder.ppm is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mine = dir.Write("mine.json", "my notes");
    const Outcome run =
        RunProgram({"run", "--plugin", c.plugin, "--doc", dir.Write("doc.json", c.document), "--out", mine}, dir);
    EXPECT_EQ(run.code, c.code);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr("no result written"));
    EXPECT_EQ(FileText(mine), "my notes");
  }
}

// The document of the closing cases: a text, a triangle and a 16 x 16 image
// on a 612 x 792 page at zoom 1 (the page's top-left corner at device
// (10, 10)).
std::string ClosingDocument() {
  json row = json::array();
  for (int i = 0; i < 16; ++i) row.push_back(0x3366CC);
  json rows = json::array();
  for (int i = 0; i < 16; ++i) rows.push_back(row);
  json image = {{"type", "image"}, {"format", 24}, {"pixels", rows}, {"matrix", {160, 0, 0, 120, 300, 100}}};
  json document = json::parse(R"({"pages": [{"width": 612, "height": 792, "objects": [
      {"type": "text", "text": "Hello", "matrix": [1, 0, 0, 1, 72, 700]},
      {"type": "path", "path": "M 72 600 L 300 600 L 300 500 Z", "fill": [1, 0, 0]}]}]})");
  document["pages"][0]["objects"].push_back(image);
  return document.dump();
}

// A script's `close` frees the document: the run ends with a result that
// holds the document as it closed, with what the close did, whatever edit
// was open and whatever button was held.
TEST(HostsimProgramTest, CloseEndsTheRunWithTheDocumentAsItClosed) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", ClosingDocument());
  struct Case {
    const char* what;
    const char* script;
    const char* text;  // the first object's text after the close
  } cases[] = {
      {"an object picked", "tool Pagewright_SelectTool\ndown 200 250\nup 200 250\nclose\n", "Hello"},
      {"the text editor open", "tool Pagewright_SelectTool\ndblclick 90 98\nkey End\ntype abc\nclose\n", "Helloabc"},
      {"the text editor under a held button", "tool Pagewright_SelectTool\ndblclick 90 98\ndown 90 98\nclose\n",
       "Hello"},
      {"the path editor under a held button", "tool Pagewright_SelectTool\ndblclick 200 250\ndown 310 302\nclose\n",
       "Hello"},
      {"the image editor open", "tool Pagewright_SelectTool\ndblclick 390 642\nclose\n", "Hello"},
      {"the image editor under a held button", "tool Pagewright_SelectTool\ndblclick 390 642\ndown 400 300\nclose\n",
       "Hello"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.Path("closed" + std::to_string(++n) + ".json");
    const Outcome run = RunProgram(
        {"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--script", dir.Write("close.txt", c.script), "--out", out},
        dir);
    ASSERT_EQ(run.code, kRunClean) << run.err;
    const json result = ReadResultFile(out);
    EXPECT_THAT(result["errors"], IsEmpty());
    ASSERT_TRUE(result.contains("closed"));
    EXPECT_EQ(result["closed"]["name"], "doc.json");
    EXPECT_THAT(result["closed"]["events"], Contains("document closed: doc.json"));
    EXPECT_TRUE(result["closed"]["messageBoxes"].is_array());
    const json& objects = result["document"]["pages"][0]["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["text"], c.text);
    EXPECT_EQ(objects[2]["type"], "image");
    EXPECT_THAT(result["undo"], IsEmpty());  // released with the document
  }
}

// The ways a person gives what the program reads: a plug-in's bare file
// name is a file of the current folder, a script saved with a UTF-8
// byte-order mark reads as one without, and --help is an answer.
TEST(HostsimProgramTest, ABareNameAByteOrderMarkAndHelpAreTakenAsAPersonMeansThem) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 300, "height": 300, "objects": []}]})");
  const std::string plugin = PAGEWRIGHT_PLUGIN;
  const std::string folder = plugin.substr(0, plugin.find_last_of('/'));
  const std::string name = plugin.substr(plugin.find_last_of('/') + 1);
  const std::string command = "cd '" + folder + "' && " + HOSTSIM_EXE + " run --plugin '" + name + "' --doc '" + doc +
                              "' --script '" + dir.Write("bom.txt", "\xEF\xBB\xBFtool Pagewright_SelectTool\n") +
                              "' --out '" + dir.Path("bare.json") + "' > /dev/null 2> '" + dir.Path("bare.err") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << FileText(dir.Path("bare.err"));
  EXPECT_EQ(ReadResultFile(dir.Path("bare.json"))["activeTool"], "Pagewright_SelectTool");

  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"run", "--help"}}) {
    const Outcome help = RunProgram(args, dir);
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, HasSubstr("usage: hostsim run"));
    EXPECT_THAT(help.err, IsEmpty());
  }
}

// Strokes are painted with the page's dashes and miter limit: a dashed line
// shows its gaps, and a corner past its limit is bevelled. The picture is
// read by netpbm.
TEST(HostsimProgramTest, ThePicturePaintsDashesAndTheMiterLimit) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 612, "height": 792, "objects": [
      {"type": "path", "path": "M 100 400 L 500 400", "lineWidth": 4, "dash": [20, 20]},
      {"type": "path", "path": "M 100 250 L 300 300 L 100 350", "lineWidth": 10, "miterLimit": 2},
      {"type": "path", "path": "M 350 250 L 550 300 L 350 350", "lineWidth": 10}]}]})");
  const Outcome run =
      RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--out", dir.Path("result.json"), "--png",
                  dir.Path("view.png")},
                 dir);
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const DecodedPicture picture(dir.Path("view.png"), dir);
  ASSERT_TRUE(picture.ok());
  // Page (x, y) is device (10 + x, 802 - y).
  EXPECT_EQ(picture.At(120, 402), 0x000000);  // the first dash
  EXPECT_EQ(picture.At(140, 402), 0xFFFFFF);  // the first gap
  EXPECT_EQ(picture.At(160, 402), 0x000000);  // the second dash
  EXPECT_EQ(picture.At(180, 402), 0xFFFFFF);
  // The corners reach about 20 points past their point with a miter; the
  // limit of 2 cuts the first one there.
  EXPECT_EQ(picture.At(322, 502), 0xFFFFFF);
  EXPECT_EQ(picture.At(572, 502), 0x000000);
}

}  // namespace
}  // namespace hostsim
