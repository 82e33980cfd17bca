// Documents for random sessions, built to look like pages real PDF files
// carry: text sized by its text matrix rather than its size, turned and
// mirrored lines, composite and vertical CJK, the three simple encodings,
// images with masks and palettes, clipped paths, forms and shadings, turned
// pages, an empty page, a crowded page and objects off the page.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "roam/roam.h"

namespace roam {
namespace {

// Builds a six-number matrix that only moves by e and f, for example Translate(40, 520) gives {1,
// 0, 0, 1, 40, 520}.
json Translate(double e, double f) { return {1, 0, 0, 1, e, f}; }
// Rotates anticlockwise by the given degrees, scales by scale, and then moves by e and f.
json Turn(double degrees, double scale, double e, double f) {
  const double r = degrees * 3.14159265358979 / 180;
  // Rounding to four decimals turns the tiny cosine of 90 degrees into an exact 0, so Turn(90, 1,
  // 200, 150) gives {0, 1, -1, 0, 200, 150}. Without it, a value near 1e-16 would be left in the
  // array.
  const auto round = [](double v) { return std::round(v * 10000) / 10000; };
  return {round(scale * std::cos(r)), round(scale * std::sin(r)), round(-scale * std::sin(r)),
          round(scale * std::cos(r)), e, f};
}

// The size and matrix given here are the base; callers add textMatrix, charSpace, wordSpace or
// renderMode to the returned object afterwards.
json Text(const std::string& text, const std::string& font, double size, json matrix) {
  return {{"type", "text"}, {"text", text}, {"font", font}, {"size", size}, {"matrix", std::move(matrix)}};
}

// Rows of 0xRRGGBB pixels in a pattern that shows a lost or moved pixel.
json Rgb(int width, int height) {
  json rows = json::array();
  for (int y = 0; y < height; ++y) {
    json row = json::array();
    for (int x = 0; x < width; ++x) row.push_back(((x * 37) & 255) << 16 | ((y * 53) & 255) << 8 | ((x ^ y) * 17 & 255));
    rows.push_back(row);
  }
  return rows;
}
// One byte per pixel, (x*step + y*3) & 255. With step 11, x=3 and y=1 give 36. It is used both as
// an alpha mask and as plain 8-bit pixels.
json Bytes(int width, int height, int step) {
  json rows = json::array();
  for (int y = 0; y < height; ++y) {
    json row = json::array();
    for (int x = 0; x < width; ++x) row.push_back((x * step + y * 3) & 255);
    rows.push_back(row);
  }
  return rows;
}

// These font resource names are shared by every document that has text. F4 and F5 name the same
// face and differ only in horizontal against vertical Identity encoding.
json Fonts() {
  return {{"F1", {{"base", "Helvetica"}}},
          {"F2", {{"base", "Times-Roman"}, {"encoding", "MacRomanEncoding"}}},
          {"F3", {{"base", "Symbol"}}},
          {"F4", {{"base", "WenQuanYi Micro Hei"}, {"type", "composite"}, {"encoding", "Identity-H"}}},
          {"F5", {{"base", "WenQuanYi Micro Hei"}, {"type", "composite"}, {"encoding", "Identity-V"}}},
          {"F6", {{"base", "ABCDEF+Arial,Bold"}, {"embedded", true}, {"missing", {90}}}}};
}

// The rotation key is written only when it is nonzero, so unturned pages carry no rotation at all.
json Page(double width, double height, json objects, int rotation = 0) {
  json page = {{"width", width}, {"height", height}, {"objects", std::move(objects)}};
  if (rotation != 0) page["rotation"] = rotation;
  return page;
}

// Letter, Rotated and Classic all reuse this list, so any change here shows up in all three
// documents.
json LetterObjects() {
  json objects = json::array();
  // Size 1, the text matrix giving the size, as most producers write it.
  json heading = Text("Quarterly Report", "F1", 1, Translate(40, 520));
  heading["textMatrix"] = {18, 0, 0, 18};
  objects.push_back(heading);
  objects.push_back(Text("Caf\u00e9 cr\u00e8me \u2013 na\u00efve r\u00e9sum\u00e9", "F2", 11, Translate(40, 490)));
  json body = Text("The figures below are final.", "F1", 1, Translate(40, 470));
  body["textMatrix"] = {10, 0, 0, 10};
  body["charSpace"] = 0.5;
  body["wordSpace"] = 2;
  objects.push_back(body);
  objects.push_back(Text("\u03b1\u03b2\u03b3 \u2211\u221e", "F3", 12, Translate(40, 450)));
  objects.push_back(Text("Turned", "F1", 14, Turn(30, 1, 300, 400)));
  // A negative first text-matrix entry mirrors the line horizontally at size 12.
  json mirrored = Text("Mirrored", "F1", 1, Translate(300, 300));
  mirrored["textMatrix"] = {-12, 0, 0, 12};
  objects.push_back(mirrored);
  // A text matrix of 20 by 10 stretches the embedded font to twice its height in width.
  json scaled = Text("Wide", "F6", 1, Translate(40, 420));
  scaled["textMatrix"] = {20, 0, 0, 10};
  objects.push_back(scaled);
  json outlined = Text("Outline", "F1", 16, Translate(200, 420));
  outlined["renderMode"] = 1;
  objects.push_back(outlined);
  objects.push_back({{"type", "path"}, {"path", "M 40 410 L 400 410"}, {"lineWidth", 0.5}, {"stroke", {0.2}}});
  objects.push_back({{"type", "shading"}, {"box", {40, 300, 180, 380}}});
  return objects;
}

json Letter() { return {{"fonts", Fonts()}, {"pages", {Page(420, 560, LetterObjects())}}}; }

// Covers horizontal composite text (F4), a vertical line (F5), mixed Japanese and English sized
// only by the text matrix, a line turned 90 degrees, and one simple-font line for contrast.
json Cjk() {
  json objects = json::array();
  objects.push_back(Text("\u4e2d\u6587\u6587\u672c\u7f16\u8f91", "F4", 16, Translate(30, 350)));
  objects.push_back(Text("\u7e26\u66f8\u304d", "F5", 14, Translate(300, 360)));
  json sized = Text("\u65e5\u672c\u8a9e\u3068English", "F4", 1, Translate(30, 300));
  sized["textMatrix"] = {12, 0, 0, 12};
  objects.push_back(sized);
  objects.push_back(Text("\ud55c\uad6d\uc5b4", "F4", 12, Turn(90, 1, 200, 150)));
  objects.push_back(Text("Latin line", "F1", 12, Translate(30, 100)));
  return {{"fonts", Fonts()}, {"pages", {Page(400, 400, objects)}}};
}

// The five images cover colour with a mask, a palette, 1-bit data with a fax filter, a turned
// greyscale image and a per-pixel-alpha image with overall opacity.
json ImageObjects() {
  json objects = json::array();
  objects.push_back({{"type", "image"}, {"format", 24}, {"pixels", Rgb(24, 16)}, {"mask", Bytes(24, 16, 11)},
                     {"matrix", {120, 0, 0, 80, 30, 300}}});
  // The palette has five entries, and every index from 0 to 4 appears in the rows, so each entry
  // is used.
  objects.push_back({{"type", "image"},
                     {"format", 8},
                     {"palette", {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
                     {"pixels", json::array({{0, 1, 2, 3, 4, 0}, {1, 2, 3, 4, 0, 1}, {2, 3, 4, 0, 1, 2},
                                             {3, 4, 0, 1, 2, 3}})},
                     {"matrix", {90, 0, 0, 60, 200, 300}}});
  objects.push_back({{"type", "image"},
                     {"format", 1},
                     {"pixels", json::array({{1, 0, 1, 0, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 0, 1, 0}})},
                     {"matrix", {80, 0, 0, 30, 30, 200}},
                     {"filter", "CCITTFaxDecode"}});
  // With Turn(-20, 70, ...), the 10 by 10 grey pattern is scaled to 70 units and tilted. Its
  // matrix starts 65.7785, -23.9414.
  objects.push_back({{"type", "image"}, {"format", 8}, {"pixels", Bytes(10, 10, 25)}, {"matrix", Turn(-20, 70, 200, 150)}});
  json argb = json::array();
  for (int y = 0; y < 6; ++y) {
    json row = json::array();
    // The alpha rises by column, from 20 at x=0 to 220 at x=5, which always fits in the top byte.
    // The colour stays fixed.
    for (int x = 0; x < 6; ++x) row.push_back(static_cast<uint32_t>(x * 40 + 20) << 24 | 0x3366CCu);
    argb.push_back(row);
  }
  objects.push_back({{"type", "image"}, {"format", 544}, {"pixels", argb}, {"matrix", {50, 0, 0, 50, 40, 60}},
                     {"opacity", 0.8}});
  objects.push_back(Text("Figure 1", "F1", 10, Translate(30, 290)));
  return objects;
}

json Images() { return {{"fonts", Fonts()}, {"pages", {Page(400, 420, ImageObjects())}}}; }

// Drawing, Rotated and Classic reuse this list. Classic picks out entry 1 by index, so reordering
// the list changes what Classic gets.
json DrawingObjects() {
  json objects = json::array();
  objects.push_back({{"type", "path"},
                     {"path", "M 30 300 L 150 300 L 150 380 L 30 380 Z"},
                     {"fill", {0.9, 0.8, 0.1}},
                     {"stroke", {0, 0, 0.5}},
                     {"lineWidth", 3},
                     {"lineJoin", 1}});
  // A closed curve filled with even-odd, with a four-component fill and a clip rectangle that cuts
  // off its right part.
  objects.push_back({{"type", "path"},
                     {"path", "M 200 300 C 230 390 300 390 330 300 C 300 250 230 250 200 300 Z"},
                     {"fill", {0, 0.3, 0.2, 0.1}},
                     {"fillRule", "evenOdd"},
                     {"clip", "M 190 280 L 300 280 L 300 400 L 190 400 Z"}});
  objects.push_back({{"type", "path"}, {"path", "M 30 250 L 330 250"}, {"dash", {6, 3}}, {"lineCap", 1}, {"lineWidth", 2}});
  // The inner triangle lies inside the outer one, so the even-odd or nonzero choice decides
  // whether a hole shows. There is no stroke, and the whole shape is turned 15 degrees about the
  // origin.
  objects.push_back({{"type", "path"},
                     {"path", "M 40 120 L 90 200 L 140 120 Z M 60 140 L 90 180 L 120 140 Z"},
                     {"fill", {0.2}},
                     {"stroke", nullptr},
                     {"matrix", Turn(15, 1, 0, 0)}});
  objects.push_back({{"type", "shading"}, {"box", {180, 100, 330, 200}}, {"clip", "M 180 100 L 330 200 L 180 200 Z"}});
  // A form nested inside a form, so that the offsets of the two levels must compose.
  objects.push_back({{"type", "form"},
                     {"matrix", {1, 0, 0, 1, 20, 20}},
                     {"objects",
                      {{{"type", "path"}, {"path", "M 10 10 L 60 10 L 60 60 Z"}, {"fill", {1, 0, 0}}},
                       {{"type", "form"},
                        {"objects", {{{"type", "path"}, {"path", "M 70 10 L 100 40"}, {"lineWidth", 4}}}}}}}});
  return objects;
}

// There is no fonts table here, because this list holds no text.
json Drawing() { return {{"pages", {Page(360, 420, DrawingObjects())}}}; }

// The same three object lists, on pages turned 90, 270 and 180 degrees.
json Rotated() {
  return {{"fonts", Fonts()},
          {"pages", {Page(420, 560, LetterObjects(), 90), Page(360, 420, DrawingObjects(), 270),
                     Page(400, 420, ImageObjects(), 180)}}};
}

json Empty() { return {{"pages", {Page(300, 300, json::array())}}}; }

// Lays 200 objects on a 20-by-10 grid and cycles through text, line, image and shading. For
// example, i=21 is at (29, 48) and is a line to (43, 68); i=199 is at (371, 352), still inside the
// 400-unit page.
json Crowd() {
  json objects = json::array();
  for (int i = 0; i < 200; ++i) {
    const double x = 10 + (i % 20) * 19, y = 10 + (i / 20) * 38;
    switch (i % 4) {
      // The font is named by its base name, and this document carries no fonts table.
      case 0: objects.push_back(Text("w" + std::to_string(i), "Helvetica", 8, Translate(x, y))); break;
      case 1: {
        const std::string data = "M " + std::to_string(x) + " " + std::to_string(y) + " L " +
                                 std::to_string(x + 14) + " " + std::to_string(y + 20);
        objects.push_back({{"type", "path"}, {"path", data}});
        break;
      }
      case 2:
        objects.push_back({{"type", "image"}, {"format", 24}, {"pixels", Rgb(2, 2)}, {"matrix", {12, 0, 0, 12, x, y}}});
        break;
      default: objects.push_back({{"type", "shading"}, {"box", {x, y, x + 10, y + 10}}}); break;
    }
  }
  return {{"pages", {Page(400, 400, objects)}}};
}

// Each object tests a different edge case. The text starts left of the page, and the square
// crosses the right and top edges. The image covers -100..-20, which is wholly below and left of
// the page. The shading is wholly to the right, and only the last line lies fully inside.
json OffPage() {
  json objects = json::array();
  objects.push_back(Text("Bleeds off the left", "Helvetica", 14, Translate(-60, 200)));
  objects.push_back({{"type", "path"}, {"path", "M 250 250 L 420 250 L 420 420 L 250 420 Z"}, {"fill", {0, 0.5, 1}}});
  objects.push_back({{"type", "image"}, {"format", 24}, {"pixels", Rgb(8, 8)}, {"matrix", {80, 0, 0, 80, -100, -100}}});
  objects.push_back({{"type", "shading"}, {"box", {500, 100, 600, 200}}});
  objects.push_back({{"type", "path"}, {"path", "M 20 20 L 120 80"}, {"lineWidth", 2}});
  return {{"pages", {Page(300, 300, objects)}}};
}

// The classic user interface with the host's own menus and toolbars the
// plug-in places its items and buttons into.
json Classic() {
  // This is Letter plus the image page, with the clipped even-odd curve added to the first page.
  // The host adds the classic menu and toolbar layout.
  json document = Letter();
  document["pages"].push_back(Page(400, 420, ImageObjects()));
  document["pages"][0]["objects"].push_back(DrawingObjects()[1]);
  document["host"] = {
      {"ui", "classic"},
      {"menus",
       {{"Edit",
         {{{"name", "Undo"}, {"command", 46001}},
          {{"name", "Redo"}, {"command", 46002}},
          {{"name", "TouchUp"}, {"items", {"AddText", "AddImageFromFile", "EditPath", "EditObject"}}}}}}},
      {"toolbars",
       {{"Edit", {"Select", "AddNewText", "AddNewImage", "Crop"}},
        {"Convert", {{{"name", "FromFile"}, {"command", 46031}}}},
        {"View", {"Zoom"}}}}};
  return document;
}

// Returns null for an unknown name, so that callers can try the name as a file instead.
json MakeDocumentObject(const std::string& name) {
  if (name == "letter") return Letter();
  if (name == "cjk") return Cjk();
  if (name == "images") return Images();
  if (name == "drawing") return Drawing();
  if (name == "rotated") return Rotated();
  if (name == "empty") return Empty();
  if (name == "crowd") return Crowd();
  if (name == "offpage") return OffPage();
  if (name == "classic") return Classic();
  return nullptr;
}

}  // namespace

// Built once. Each name here must have a matching case in MakeDocumentObject.
const std::vector<std::string>& DocumentNames() {
  static const std::vector<std::string> names = {"letter", "cjk",   "images",  "drawing", "rotated",
                                                 "empty",  "crowd", "offpage", "classic"};
  return names;
}

json MakeDocument(const std::string& name) {
  // Read back from its text, as hostsim reads a document file (whole numbers
  // then read as unsigned, as pixel values must be).
  const json made = MakeDocumentObject(name);
  // A null result is passed back as is, without the round trip.
  return made.is_null() ? made : json::parse(made.dump());
}

// A module's list favours documents that carry its kind of object. A caller choosing by names[seed
// % size] gives, for example, "cjk" for the text module with seed 7. An unknown module gets every
// document.
std::vector<std::string> DocumentsFor(const std::string& module) {
  if (module == "text") return {"letter", "cjk", "rotated", "empty", "classic", "offpage"};
  if (module == "path") return {"drawing", "offpage", "rotated", "crowd", "empty", "classic"};
  if (module == "image") return {"images", "rotated", "classic", "offpage", "crowd"};
  return DocumentNames();
}

}  // namespace roam
