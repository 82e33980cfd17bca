// A new empty text object in the default text format the object context
// menu stores in the host's preferences.
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/profile_list.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/text/text_module.h"
#include "pagewright/text/text_preview.h"

namespace pagewright {
namespace {

constexpr char kDefaults[] = "Cosmarel";
constexpr char16_t kStandardFace[] = u"Helvetica";

int32_t ProfileNumber(const char* key) { return HostAppGetProfileInt(kDefaults, key); }

bool Listed(const char* key) { return ProfileListContains(kDefaults, key) != 0; }

std::u16string DefaultFace() {
  if (!Listed("TextFont")) return kStandardFace;
  HostOwned<HostWideStringDestroy> face(HostWideStringNew());
  if (!face || HostAppGetProfileString(kDefaults, "TextFont", face.get()) == 0) return kStandardFace;
  const char16_t* text = HostWideStringGetText(face.get());
  return text != nullptr ? std::u16string(text) : std::u16string(kStandardFace);
}

// The stored colour of one kind; black in the stock RGB space when none is
// stored, nothing for the stored "no colour" model.
template <void (*kSetByModel)(ZPD_ColorState, int32_t, float, float, float, float),
          void (*kSetHost)(ZPD_ColorState, ZPD_ColorSpace, const float*, int32_t)>
void ApplyDefaultColor(ZPD_ColorState colors, const char* space_key, const char* color_key) {
  if (!Listed(color_key)) {
    const float black[3] = {0, 0, 0};
    kSetHost(colors, HostColorSpaceGetStock(2), black, 3);
    return;
  }
  const int32_t model = ProfileNumber(space_key);
  if (model == kColorModelNone) return;
  ColorValue value;
  ColorValueFromPacked(value, model, static_cast<uint32_t>(ProfileNumber(color_key)));
  kSetByModel(colors, value.model, value.c0, value.c1, value.c2, value.c3);
}

}  // namespace

void InsertDefaultTextObject(IApp* app, ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  if (app == nullptr || view == nullptr) return;
  HostDeviceRect rect{0, 0, 0, 0};
  HostPageViewGetDeviceRect(view, &rect);
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return;
  const ZPD_Page page = HostPageViewGetPage(view);
  const ZPD_Document document = HostPageViewGetDocument(view);
  if (page == nullptr || document == nullptr) return;

  // An object without a font can be neither edited nor written back: the
  // font comes first, and without one nothing is made.
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(document);
  ZPD_Font font = LoadDocumentFont(pdf, DefaultFace(), 0, 0);
  if (font == nullptr) font = LoadDocumentFont(pdf, kStandardFace, 0, 0);
  if (font == nullptr) return;

  HostOwned<HostPageObjectDestroy> made(HostPageObjectNew(kPageObjectText));
  if (!made) return;
  const ZPD_PageObject object = made.get();
  HostPagePoint point{0, 0};
  HostPageViewDeviceToPagePoint(&point, view, x, y);

  if (HostPageObjectGetTextState(object) == nullptr) HostTextObjectSetTextState(object, HostTextStateNew());
  const ZPD_TextState state = HostPageObjectGetTextState(object);
  if (state == nullptr) return;
  HostTextStateSetFontSize(state, ProfileTextSize(kDefaults));
  HostTextStateSetFont(state, font);
  // Spacings are signed: a negative value tightens the text.
  HostTextStateSetCharSpace(state, static_cast<float>(ProfileNumber("CharSpace")));
  HostTextStateSetWordSpace(state, static_cast<float>(ProfileNumber("WordSpace")));

  // The text reads upright on the screen whatever the view's turn.
  const int32_t percent = Listed("HorzScale") ? ProfileNumber("HorzScale") : 100;
  const float s = static_cast<float>(percent < 1 ? 1 : percent) / 100.0f;
  float a = s, b = 0, c = 0, d = 1;
  switch (GetPageViewRotation(view)) {
    case 90: a = 0, b = s, c = -1, d = 0; break;
    case 180: a = -s, b = 0, c = 0, d = -1; break;
    case 270: a = 0, b = -s, c = 1, d = 0; break;
    default: break;
  }
  HostTextStateSetMatrix(state, a, c, b, d);
  if (const int32_t mode = ProfileNumber("TextMode"); mode >= 0 && mode <= 7) HostTextStateSetRenderMode(state, mode);
  HostTextObjectSetPosition(object, point.x, point.y);

  if (HostPageObjectGetColorState(object) == nullptr) HostPageObjectSetColorState(object, HostColorStateNew());
  if (const ZPD_ColorState colors = HostPageObjectGetColorState(object)) {
    ApplyDefaultColor<SetStrokeColorByModel, HostColorStateSetStrokeColor>(colors, "TextSColorSpace", "TextSColor");
    ApplyDefaultColor<SetFillColorByModel, HostColorStateSetFillColor>(colors, "TextFColorSpace", "TextFColor");
  }
  if (HostPageObjectGetGraphState(object) == nullptr) {
    // The object takes the state's line style; the state stays ours.
    HostOwned<HostGraphStateDestroy> graph(HostGraphStateNew());
    if (graph) HostPageObjectSetGraphState(object, graph.get());
  }
  if (const ZPD_GeneralState general = HostPageObjectGetGeneralState(object)) {
    const int32_t opacity = ProfileNumber("TextOpacity");
    if (opacity >= 1 && opacity <= 255) {
      HostGeneralStateSetFillAlpha(general, static_cast<float>(opacity) / 255.0f);
      HostGeneralStateSetStrokeAlpha(general, static_cast<float>(opacity) / 255.0f);
    }
  }

  const ZPD_Position position = HostPageInsertObject(page, HostPageGetTailPosition(page), made.release());
  if (position == nullptr) return;

  // Nothing is recorded yet: an object with no text is no change, and the
  // edit records the addition as one step when it ends with some.
  app->SetTargetPageView(view);
  app->SetTargetObject(object);
  app->SetTargetPoint(DevicePoint{x, y});
  SetTextObjectBeingAdded(object);
  if (const ZPD_Tool tool = HostAppGetToolByName(kTextToolName)) HostAppSetActiveTool(tool, 1);
  if (TextObjectBeingAdded() == object) {
    // No edit took it: an empty object nobody can see is not left behind.
    SetTextObjectBeingAdded(nullptr);
    app->SetTargetObject(nullptr);
    if (ZPD_PageObject removed = HostPageRemoveObject(page, position)) HostPageObjectDestroy(removed);
  }
}

}  // namespace pagewright
