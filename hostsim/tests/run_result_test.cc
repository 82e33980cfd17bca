// What `hostsim run` hands on: images copied and pasted through the host's
// archive keep their pixels, a result document reads back as the document it
// describes, and a script ending inside an edit gets the edit's work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;
using ::testing::Contains;
using ::testing::IsEmpty;

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

Outcome RunHost(const TempDir& dir, const std::string& doc, const std::string& script, const std::string& out) {
  return RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--script",
                     dir.Write(out + ".txt", script), "--out", dir.Path(out + ".json")},
                    dir);
}

// On a 300 x 300 page at zoom 1: an image of inline rows with a soft mask
// over device (30, 190) to (130, 290), and an image from a PNG file that
// netpbm's pnmtopng made, over device (160, 60) to (260, 160).
TEST(RunResultTest, ImagesCopiedAndPastedKeepTheirPixelsAndMaskAndTheResultReadsBack) {
  TempDir dir;
  constexpr char kPpm[] = "P6 3 1 255\n\xFF\x00\x00\x00\x80\x00\x01\x02\x03";
  const std::string ppm = dir.Write("pic.ppm", std::string(kPpm, sizeof kPpm - 1));
  ASSERT_EQ(std::system(("pnmtopng < '" + ppm + "' > '" + dir.Path("pic.png") + "' 2>/dev/null").c_str()), 0);
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]],
       "mask": [[255, 128], [64, 0]], "matrix": [100, 0, 0, 100, 20, 20]},
      {"type": "image", "pixels": "pic.png", "matrix": [100, 0, 0, 100, 150, 150]}]}]})");
  const Outcome run = RunHost(dir, doc,
                          "tool Pagewright_SelectTool\ndown 80 240\nup 80 240\nkey C ctrl\nkey V ctrl\n"
                          "down 210 110\nup 210 110\nkey C ctrl\nkey V ctrl\n",
                          "pasted");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json result = ReadJson(dir.Path("pasted.json"));
  EXPECT_THAT(result["errors"], IsEmpty());
  const json& objects = result["document"]["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 4u);
  for (const char* field : {"format", "sha256", "maskSha256"}) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(objects[0].contains(field));
    EXPECT_EQ(objects[2][field], objects[0][field]);
  }
  ASSERT_TRUE(objects[1].contains("sha256"));
  EXPECT_EQ(objects[3]["sha256"], objects[1]["sha256"]);
  EXPECT_EQ(objects[3]["format"], objects[1]["format"]);

  // Read back (beside the PNG file), the result is the same document.
  const std::string again = dir.Write("again.json", result["document"].dump());
  ASSERT_EQ(RunHost(dir, again, "", "read").code, kRunClean);
  const json read = ReadJson(dir.Path("read.json"));
  EXPECT_EQ(read["document"]["pages"], result["document"]["pages"]);
}

// A script that ends while the path or the text editor is open ends the
// edit as the host's closing does, so the result holds what the person did
// and the undo list what the person would see: the edit's own passing steps
// are gone with it. A shape still being drawn is committed as leaving its
// tool commits it, and the select tool takes over as after every shape.
TEST(RunResultTest, AScriptEndingInsideAnEditClosesItTheHostsWayBeforeTheResult) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 612, "height": 792, "objects": [
      {"type": "text", "text": "Hello", "matrix": [1, 0, 0, 1, 72, 700]},
      {"type": "path", "path": "M 72 600 L 300 600 L 300 500 Z", "fill": [1, 0, 0]}]}]})");
  struct Case {
    const char* what;
    const char* script;
    size_t index;
    const char* field;
    const char* value;
    std::vector<std::string> undo;
    const char* tool;
  } cases[] = {
      {"path", "tool Pagewright_SelectTool\ndblclick 200 250\ndrag 310 302 330 322\n", 1, "path",
       "M 72 600 L 300 600 L 320 480 Z", {"Edit Shape object"}, "Pagewright_SelectTool"},
      {"text", "tool Pagewright_SelectTool\ndblclick 90 98\nkey End\ntype abc\n", 0, "text", "Helloabc",
       {"Edit Text object"}, "Pagewright_SelectTool"},
      {"polygon", "gallery Button_Shapes 5\ndown 400 400\nup 400 400\ndown 500 400\nup 500 400\ndown 500 500\n"
       "up 500 500\n", 2, "path", "M 390 402 L 490 402 L 490 302 L 390 402 Z", {"Add new shape object"},
       "Pagewright_SelectTool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunHost(dir, doc, c.script, c.what);
    ASSERT_EQ(run.code, kRunClean) << run.err;
    const json result = ReadJson(dir.Path(std::string(c.what) + ".json"));
    const json& objects = result["document"]["pages"][0]["objects"];
    ASSERT_EQ(objects.size(), c.index + 1 > 2 ? c.index + 1 : 2u);
    EXPECT_EQ(objects[c.index][c.field].get<std::string>(), c.value);
    std::vector<std::string> undo;
    for (const json& step : result["undo"]) undo.push_back(step["title"].get<std::string>());
    EXPECT_EQ(undo, c.undo);
    EXPECT_EQ(result["activeTool"], c.tool);
  }
  EXPECT_THAT(ReadJson(dir.Path("text.json"))["events"],
              Contains("document callback before ending the run with doc.json"));
}

}  // namespace
}  // namespace hostsim
