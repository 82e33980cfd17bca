/*
 * Tests how JSON documents and host settings are read and written. LoadDocument must refuse a
 * malformed file with an error naming the JSON path of the faulty field, must add no document when
 * it refuses, and must refuse what floats cannot hold. A document loaded, written by
 * DocumentToJson and loaded again must write the same JSON. Path strings go through ParsePathData
 * and FormatPathData. Host settings are read in two steps: ReadHostOptions fills the options a
 * Host is built with, then ApplyHostSettings fills the built host.
 */
#include "hostsim/document_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;
using ::testing::HasSubstr;

// Errors are matched as substrings, so a case may stop before the message's end; "must lie between
// 1 and" leaves the upper bound unchecked. Nested fields show as paths such as
// pages[0].objects[0].objects[0].objects.
TEST(DocumentJsonTest, MalformedDocumentsAreRefusedNamingTheField) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"([])", "document: must be an object"},
      {R"({})", "pages: missing"},
      {R"({"pages": {}})", "pages: must be a list of pages"},
      {R"({"pages": [{"height": 10, "objects": []}]})", "pages[0].width: missing"},
      {R"({"pages": [{"width": "a", "height": 10, "objects": []}]})", "pages[0].width: must be a number"},
      {R"({"pages": [{"width": 0, "height": 10, "objects": []}]})", "pages[0].width: must lie between 1 and"},
      {R"({"pages": [{"width": 10, "height": 10, "rotation": 45, "objects": []}]})",
       "pages[0].rotation: must be a multiple of 90"},
      {R"({"pages": [{"width": 10, "height": 10}]})", "pages[0].objects: missing"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{}]}]})", "pages[0].objects[0].type: missing"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "curve"}]}]})",
       "pages[0].objects[0].type: must be \"text\", \"path\", \"image\", \"shading\" or \"form\", not \"curve\""},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text"}]}]})",
       "pages[0].objects[0].text: missing"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "image", "width": 4}]}]})",
       "pages[0].objects[0].height: missing"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "image", "width": 4.5, "height": 2}]}]})",
       "pages[0].objects[0].width: must be a whole number"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "shading", "box": [0, 0, 1]}]}]})",
       "pages[0].objects[0].box: must be a list of 4 numbers"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "shading", "box": [5, 0, 1, 1]}]}]})",
       "pages[0].objects[0].box: must be [left, bottom, right, top]"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "path", "path": "L 1 1"}]}]})",
       "pages[0].objects[0].path: L at character 1 needs an M before it"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "path", "path": "M 1 1", "fill": [2, 0, 0]}]}]})",
       "pages[0].objects[0].fill: components must lie between 0 and 1"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text", "text": "a", "matrix": [1, 0, 0, 1]}]}]})",
       "pages[0].objects[0].matrix: must be a list of 6 numbers"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "form", "objects": [{"type": "form"}]}]}]})",
       "pages[0].objects[0].objects[0].objects: missing"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "path", "path": "M 1 1", "dash": [1, -2]}]}]})",
       "pages[0].objects[0].dash: must hold lengths from 0"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text", "text": "a", "renderMode": 8}]}]})",
       "pages[0].objects[0].renderMode: must lie between 0 and 7"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text", "text": "a", "charSpace": 1e6}]}]})",
       "pages[0].objects[0].charSpace: must lie between -1000 and 1000"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text", "text": "a", "textMatrix": [1, 0, 0]}]}]})",
       "pages[0].objects[0].textMatrix: must be a list of 4 numbers"},
      {R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "text", "text": "a", "textMatrix": [1, 0, 0, 2000]}]}]})",
       "pages[0].objects[0].textMatrix: must hold numbers from -1000 to 1000"},
      {R"({"readOnly": 1, "pages": []})", "readOnly: must be true or false"},
      {R"({"permissions": -1, "pages": []})", "permissions: must lie between 0 and 4294967295"},
      {R"({"view": {"zoom": 0}, "pages": []})", "view.zoom: must lie between"},
  };
  for (const Case& c : cases) {
    Host host;
    Document* document = nullptr;
    std::string error;
    EXPECT_FALSE(LoadDocument(json::parse(c.text), "d", &host, &document, &error)) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
    // A refused document leaves nothing behind in the host.
    EXPECT_TRUE(host.documents().empty()) << c.text;
  }
}

TEST(DocumentJsonTest, FormsNestedTooDeepAreRefused) {
  std::string text = R"({"type": "shading", "box": [0, 0, 1, 1]})";
  // Forty forms around one shading go past the limit of 32 that the error names.
  for (int i = 0; i < 40; ++i) text = R"({"type": "form", "objects": [)" + text + "]}";
  text = R"({"pages": [{"width": 10, "height": 10, "objects": [)" + text + "]}]}";
  Host host;
  Document* document = nullptr;
  std::string error;
  EXPECT_FALSE(LoadDocument(json::parse(text), "d", &host, &document, &error));
  EXPECT_THAT(error, HasSubstr("forms nest deeper than 32"));
}

// The document is kept in floats; what would not read back from what is
// written is refused when it is read.
TEST(DocumentJsonTest, WhatFloatsCannotHoldIsRefusedAsItIsRead) {
  // Wraps the objects in a single 10 by 10 page in a fresh host on each call.
  auto load = [](const std::string& objects, std::string* error) {
    Host host;
    Document* document = nullptr;
    return LoadDocument(json::parse(R"({"pages": [{"width": 10, "height": 10, "objects": [)" + objects + "]}]}"),
                        "d", &host, &document, error);
  };
  std::string error;
  // Left below right as doubles, equal as floats.
  EXPECT_FALSE(load(R"({"type": "shading", "box": [1.00000001, 0, 1.00000002, 1]})", &error));
  EXPECT_THAT(error, HasSubstr("pages[0].objects[0].box: must be [left, bottom, right, top] with left < right"));
  // 32 forms each scaled by 1e7: a box no float holds.
  std::string forms = R"({"type": "shading", "box": [0, 0, 1, 1]})";
  // Thirty-two forms is within the nesting limit, so the refusal comes from the box. Its scale is
  // 1e7 to the power 32, or 1e224, far beyond the largest float, about 3.4e38.
  for (int i = 0; i < 32; ++i) forms = R"({"type": "form", "matrix": [1e7, 0, 0, 1e7, 0, 0], "objects": [)" + forms + "]}";
  EXPECT_FALSE(load(forms, &error));
  EXPECT_THAT(error, HasSubstr("its box on the page is too large to hold"));
  // Coordinates and a line width of 1e7 still load; the path test below refuses 10000001 as beyond
  // the page space.
  EXPECT_TRUE(load(R"({"type": "path", "path": "M -1e7 0 L 1e7 1", "lineWidth": 1e7})", &error)) << error;
}

TEST(DocumentJsonTest, ADocumentReadsBackAsItWasWritten) {
  const json file = json::parse(R"({
    "readOnly": true, "permissions": 4,
    "view": {"zoom": 1.5, "rotation": 90},
    "pages": [
      {"width": 612, "height": 792, "rotation": 270, "objects": [
        {"type": "text", "text": "Grüße", "size": 9.5, "matrix": [1, 0, 0, 1, 72, 700], "fill": [0, 0, 1]},
        {"type": "text", "text": "a b", "size": 10, "charSpace": 1, "wordSpace": 2, "renderMode": 5,
         "textMatrix": [2, 0, 0, 0.5], "matrix": [1, 0, 0, 1, 10, 10]},
        {"type": "path", "path": "M 0 0 L 10 0 C 10 5 5 10 0 10 Z M 20 20 L 30 30", "lineWidth": 0.5,
         "stroke": [0.1, 0.2, 0.3, 0.4], "fill": [0.5], "opacity": 0.25},
        {"type": "path", "path": "M 0 0 L 1 1", "stroke": null, "dash": [3, 1.5], "miterLimit": 4,
         "strokeOpacity": 0.5},
        {"type": "image", "width": 3, "height": 2, "matrix": [30, 0, 0, 20, 5, 5]},
        {"type": "shading", "box": [0, 0, 100, 50]},
        {"type": "form", "matrix": [1, 0, 0, 1, 50, 50], "objects": [{"type": "text", "text": "in"}]},
        {"type": "text", "text": "stroked", "renderMode": 1, "lineWidth": 2, "dash": [2, 1], "lineCap": 1,
         "lineJoin": 2, "miterLimit": 3, "fill": [0.5], "fillPattern": true, "stroke": [0.1, 0.2, 0.3],
         "strokeFamily": 5}
      ]},
      {"width": 100, "height": 100, "objects": []}
    ]})");
  Host host;
  Document* document = nullptr;
  std::string error;
  ASSERT_TRUE(LoadDocument(file, "d", &host, &document, &error)) << error;
  EXPECT_TRUE(document->read_only);
  EXPECT_EQ(document->permissions, 4u);
  ASSERT_EQ(document->pages().size(), 2u);
  EXPECT_EQ(document->pages()[0]->rotation, 270);
  // Eight top-level objects; the text inside the form is not counted among them.
  EXPECT_EQ(document->pages()[0]->CountObjects(), 8);
  EXPECT_EQ(document->current_view()->rotation(), 90);

  const json written = DocumentToJson(*document);
  EXPECT_EQ(written["pages"][0]["objects"][2]["path"], "M 0 0 L 10 0 C 10 5 5 10 0 10 Z M 20 20 L 30 30");
  // Helvetica's widths (G 778, r 333, u-umlaut 556, germandbls 611, e 556);
  // the line from the face's descent, -271, to its ascent, 729.
  EXPECT_EQ(written["pages"][0]["objects"][0]["bbox"], json::parse("[72, 697.4255, 98.923004, 706.9255]"));
  // a 556, space 278, b 556 at size 10, 1 after each and 2 after the blank,
  // all stretched twice; the line's height halved.
  EXPECT_EQ(written["pages"][0]["objects"][1]["bbox"], json::parse("[10, 8.645, 47.8, 13.645]"));
  EXPECT_EQ(written["pages"][0]["objects"][1]["textMatrix"], json::parse("[2, 0, 0, 0.5]"));
  EXPECT_EQ(written["pages"][0]["objects"][1]["renderMode"], 5);
  // An explicit null stroke is written back as null, not dropped.
  EXPECT_EQ(written["pages"][0]["objects"][3]["stroke"], nullptr);
  EXPECT_EQ(written["pages"][0]["objects"][3]["dash"], json::parse("[3, 1.5]"));
  EXPECT_EQ(written["pages"][0]["objects"][3]["strokeOpacity"], 0.5);
  // A text's stroke state, and a colour's family and pattern flag, where
  // they are not the usual ones: two pages differing only there differ.
  const json& stroked = written["pages"][0]["objects"][7];
  EXPECT_EQ(stroked["lineWidth"], 2);
  EXPECT_EQ(stroked["dash"], json::parse("[2, 1]"));
  EXPECT_EQ(stroked["lineCap"], 1);
  EXPECT_EQ(stroked["lineJoin"], 2);
  EXPECT_EQ(stroked["miterLimit"], 3);
  EXPECT_EQ(stroked["fillPattern"], true);
  EXPECT_EQ(stroked["strokeFamily"], 5);
  EXPECT_FALSE(stroked.contains("fillFamily"));
  EXPECT_FALSE(written["pages"][0]["objects"][0].contains("lineWidth"));

  // The written JSON, bbox fields included, must load into a fresh host and write out unchanged.
  Host again;
  Document* reread = nullptr;
  ASSERT_TRUE(LoadDocument(written, "d", &again, &reread, &error)) << error;
  EXPECT_EQ(DocumentToJson(*reread), written);
}

TEST(PathDataTest, CommandsBecomeHostPathPoints) {
  std::vector<PathPoint> points;
  std::string error;
  // A comma separates coordinates as a blank does. The move, the line and the curve's three points
  // make five points, and Z adds no point of its own: it marks the last one as closing.
  ASSERT_TRUE(ParsePathData("M 1 2 L 3,4 C 5 6 7 8 9 10 Z", &points, &error)) << error;
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0].flag, kPointMoveTo);
  EXPECT_EQ(points[1].flag, kPointLineTo);
  EXPECT_EQ(points[2].flag, kPointBezierTo);
  EXPECT_EQ(points[4].flag, kPointBezierTo | kPointCloseFigure);
  EXPECT_FLOAT_EQ(points[4].x, 9);
  // Written with blanks only, so the comma does not come back.
  EXPECT_EQ(FormatPathData(points), "M 1 2 L 3 4 C 5 6 7 8 9 10 Z");

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"M 1", "expected a coordinate at character 4"},
      {"M 1 2 C 1 2 3 4", "expected a coordinate"},
      {"M 1 2 Z", "closes no segment"},
      {"Z", "closes no segment"},
      {"M 1 2 X 3 4", "unknown command 'X' at character 7"},
      {"M 1 2 L 1e999 0", "the coordinate at character 9 lies beyond the page space"},
      {"M 1 2 L 10000001 0", "the coordinate at character 9 lies beyond the page space"},
      {"M 1 2 L nan 0", "expected a coordinate"},
      {"M 0 0 L 1 1 Z L 2 2", "needs an M before it"},
  };
  // points and error are reused across cases; only the refusal and the message are checked.
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParsePathData(b.text, &points, &error)) << b.text;
    EXPECT_THAT(error, HasSubstr(b.error)) << b.text;
  }
}

TEST(HostSettingsTest, TheHostObjectSetsModeAndPanelPreferencesMenusAndToolbars) {
  const json file = json::parse(R"({"host": {
      "ui": "classic", "propertyPanel": false, "mostTextItems": 3,
      "preferences": {"Cosmarel": {"TextSize": 14, "TextFont": "Arial", "PathStyle": [2, 0, 0, 0]}},
      "menus": {"Edit": ["Copy", {"name": "Clip", "items": ["ClipA", "ClipB"]}]},
      "toolbars": {"ShapeFormat": ["b1", "b2"]}},
    "pages": []})");
  HostOptions options;
  std::string error;
  // These options must be read before the Host exists, since it is built from them.
  ASSERT_TRUE(ReadHostOptions(file, &options, &error)) << error;
  EXPECT_EQ(options.ui, UserInterfaceMode::Classic);
  EXPECT_EQ(options.property_panel, PropertyPanelPresence::Absent);
  EXPECT_EQ(options.most_text_items, 3u);
  Host host(options);
  // The second step runs on the built host and fills its preferences, menus and toolbars.
  ASSERT_TRUE(ApplyHostSettings(file, &host, &error)) << error;
  EXPECT_EQ(host.property_panel(), nullptr);
  const Preferences& prefs = host.preferences();
  // The three Cosmarel entries are expected in kPlugInPreferenceSection in the order written,
  // which the ordered JSON keeps, so PathStyle is third, at index 2.
  EXPECT_EQ(prefs.Count(kPlugInPreferenceSection), 3);
  EXPECT_EQ(*prefs.EntryName(kPlugInPreferenceSection, 2), "PathStyle");
  // The JSON type chooses the stored kind: a whole number is int32_t, a string is UTF-16, and a
  // list holds bytes.
  EXPECT_EQ(std::get<int32_t>(*prefs.Find("Cosmarel", "TextSize")), 14);
  EXPECT_EQ(std::get<std::u16string>(*prefs.Find("Cosmarel", "TextFont")), u"Arial");
  EXPECT_EQ(std::get<std::vector<uint8_t>>(*prefs.Find("Cosmarel", "PathStyle")).size(), 4u);
  // A string in a menu list is a plain item; an object with "items" becomes an item with a
  // sub-menu.
  Menu* edit = host.classic_ui().FindMenu("Edit");
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->items.size(), 2u);
  ASSERT_NE(edit->items[1]->sub_menu, nullptr);
  EXPECT_EQ(edit->items[1]->sub_menu->items[1]->name, "ClipB");
  EXPECT_EQ(host.classic_ui().FindToolbar("ShapeFormat")->buttons.size(), 2u);

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"host": {"ui": "tabs"}})", "host.ui: must be \"ribbon\" or \"classic\""},
      {R"({"host": {"mostTextItems": 0}})", "host.mostTextItems"},
      {R"({"host": {"mostTextItems": 65537}})", "host.mostTextItems"},
      {R"({"host": {"preferences": {"Cosmarel": {"PathStyle": [256]}}}})",
       "host.preferences.Cosmarel.PathStyle: a binary value is a list of bytes"},
      {R"({"host": {"preferences": {"Cosmarel": {"Big": 5000000000}}}})",
       "host.preferences.Cosmarel.Big: must fit in 32 bits"},
      {R"({"host": {"toolbars": {"T": [1]}}})", "host.toolbars.T[0]: must be an object"},
      {R"({"host": {"toolbars": {"T": {"B": 1}}}})", "host.toolbars.T: must be a list of buttons"},
      {R"({"host": {"toolbars": {"T": [{"name": "B", "command": 65536}]}}})", "host.toolbars.T[0].command"},
      {R"({"host": {"menus": {"M": [{"name": "I", "command": 0}]}}})", "host.menus.M[0].command"},
  };
  for (const Bad& b : bad) {
    HostOptions o;
    Host h;
    const json f = json::parse(b.text);
    // ApplyHostSettings runs only when ReadHostOptions succeeds, so each error comes from
    // whichever step refuses first. h is a default Host, not one built from o.
    const bool ok = ReadHostOptions(f, &o, &error) && ApplyHostSettings(f, &h, &error);
    EXPECT_FALSE(ok) << b.text;
    EXPECT_THAT(error, HasSubstr(b.error)) << b.text;
  }
}

}  // namespace
}  // namespace hostsim
