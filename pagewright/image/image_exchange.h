// The image editor's exchange with the outside: image files opened for a new
// page image or in place of the edited one, pixels copied to and pasted from
// the clipboard as device-independent bitmaps, and the image saved as a BMP
// file. The view's commands and the ribbon call these; what becomes of the
// images they return is theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/selection.h"
#include "platform/com.h"
#include "platform/desktop.h"

namespace pagewright {

// Texts of this exchange (and the module's kTextNotEnoughMemory).
enum : uint32_t {
  kTextReplaceImage = 6967,    // "The original image will be replaced. Do you want to continue?"
  kTextCompressWarning = 6968,
  kTextWarning = 6969,
  kTextImageFilter = 20011,
  kTextBitmapFilter = 20019,
  kTextPictureNotSaved = 49083,  // "The picture could not be saved; the file is left as it was."
};
// The text in the user's language (the module's language service).
std::u16string ExchangeText(uint32_t id);
// "not enough memory!" in the host's message box (exclamation, OK).
void ShowNotEnoughMemory(ZPD_Window owner);

// The open dialog's child template and its check box.
inline constexpr int32_t kTemplateOpenImageChild = 6256;
inline constexpr int32_t kControlCompressImage = 6257;

// Dots per inch of an image from the attributes its file gives (resolution
// per unit: 0 none, 1 inch, 2 centimetre, 3 metre). A result below 1 (a
// truncated tag, a small per-metre value) becomes 96.
void ResolutionInDpi(int32_t x, int32_t y, int32_t unit, int32_t* horizontal, int32_t* vertical);
// Fills the resolutions from an image-attribute handle.
void ReadImageResolution(int32_t* horizontal, int32_t* vertical, ZPD_ImageInfo info);

// The open dialog with the "Compress image" box; the image, or null after
// Cancel or a failure ("not enough memory!" shown, owner `parent`). The
// compress flag and the resolutions go out only with an image.
std::unique_ptr<CIE_ImageObject> OpenImageFile(ZPD_Window parent, int32_t* compress, int32_t* horizontal,
                                               int32_t* vertical);
// The open dialog for the image that replaces the edited one; null after
// Cancel, for a name without a ".", or a failure (shown, owner `view`).
std::unique_ptr<CIE_ImageObject> OpenImageForReplace(ZPD_Window view);

// A packed 24-bit bottom-up DIB in a movable global block: of the whole image
// (no active selection), of the selection's pixels in its box cut at the
// image's left and top (floating 0), or of the floating selection the
// modifier holds (floating 1); white where the selection's floating mask is
// empty. Null when there is nothing to put.
platform::com::HGLOBAL BuildClipboardDib(const CIE_ImageObjectModify& image, const CIE_ImageSelection* selection,
                               int floating);
void CopyImageToClipboard(const CIE_ImageObjectModify& image, const CIE_ImageSelection* selection, int floating);
// A 32-bit ARGB image of the clipboard's CF_DIB; null without one or for a
// block that is not a well-formed DIB.
std::unique_ptr<CIE_ImageObject> PasteImageFromClipboard();
std::unique_ptr<CIE_ImageObject> ImageFromDib(platform::com::HGLOBAL block);

// Asks for a name and writes the image, or the selection's pixels, as a BMP
// file (".bmp" appended unless the name ends so). False when nothing was
// written: no image, Cancel, or a picture that could not be written, which
// the host's message box (owner `owner`) tells; the file the name held, or
// whatever else it names, is then left as it was.
bool SaveImageAsBmp(CIE_ImageObjectModify& image, const CIE_ImageSelection* selection, ZPD_Window owner = nullptr);

}  // namespace pagewright
