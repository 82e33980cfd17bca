// The document file of hostsim (JSON, described in hostsim/README.md): reading
// it into the host's model, with the host settings it may carry, and writing a
// document back in the same form.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/document.h"
#include "hostsim/host.h"
#include "hostsim/page_images.h"

namespace hostsim {

// Parses the text of a document file; false, with *error naming the line
// and column where it stops being JSON (a number too large for a double
// among the reasons), when it is not JSON.
bool ParseJsonText(const std::string& text, nlohmann::ordered_json* out, std::string* error);

// The "host" object of a document file: user-interface mode and property
// panel. Absent fields keep their defaults. False, with *error naming the
// field, when a field is malformed.
bool ReadHostOptions(const nlohmann::ordered_json& file, HostOptions* options, std::string* error);
// The rest of the "host" object: preferences, classic menus and toolbars,
// the ribbon and the spell checkers' extra words.
bool ApplyHostSettings(const nlohmann::ordered_json& file, Host* host, std::string* error);

// Builds a document of the file in the host, with one view; false, with
// *error naming the missing or malformed field, when the file does not
// describe a document (nothing is left in the host then).
bool LoadDocument(const nlohmann::ordered_json& file, const std::string& name, Host* host, Document** document,
                  std::string* error);

nlohmann::ordered_json DocumentToJson(const Document& document);

// One page object in the file's form, and back; false, with *error naming
// the field, when the value does not describe an object.
nlohmann::ordered_json PageObjectToJson(const PageObject& object, ImageRows rows = ImageRows::AsNamed);
// Points the text objects of the object (a form's too) at a document's
// "fonts" table, where their font names are looked up.
void AttachFontTable(PageObject* object, const std::shared_ptr<const FontTable>& table);
// A text's "text" is encoded through its font as `fonts` names it.
bool PageObjectFromJson(const nlohmann::ordered_json& value, std::unique_ptr<PageObject>* out, std::string* error,
                        const std::shared_ptr<const FontTable>& fonts = nullptr);

// Path data as "M x y L x y C x1 y1 x2 y2 x y Z", absolute coordinates.
bool ParsePathData(const std::string& text, std::vector<PathPoint>* points, std::string* error);
std::string FormatPathData(const std::vector<PathPoint>& points);

}  // namespace hostsim
