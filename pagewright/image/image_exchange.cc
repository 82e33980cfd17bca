/*
 * Moves images between the editor and files or the clipboard. The open paths run a file dialog,
 * decode the chosen file through host calls and wrap the bitmap with TakeBitmap; OpenImageFile
 * also reads dots per inch from the file's attributes, falling back to TIFF tags. Copy builds a
 * packed 24-bit DIB from the whole image, a selection's box or a floating selection, and hands the
 * global block to the clipboard. Paste copies the clipboard's block while it is open and decodes
 * it into a new 32-bit image after closing it. Save encodes a 24-bit BMP, writes it atomically,
 * and reports any failure in the host's message box.
 */
#include "pagewright/image/image_exchange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "pagewright/host/host_owned.h"
#include "pagewright/image/option_values.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/pixel_exchange.h"
#include "platform/clipboard.h"
#include "platform/common_dialogs.h"
#include "platform/files.h"
#include "platform/global_memory.h"

namespace pagewright {
namespace {

// MessageBox flags and answers.
constexpr uint32_t kBoxOkCancel = 1;
constexpr uint32_t kBoxExclamation = 48;
constexpr int32_t kAnswerCancel = 2;
// Capacity, in UTF-16 units, of the name and title that the replace and save dialogs return.
constexpr size_t kNameUnits = 512;
constexpr size_t kOpenNameUnits = 260;  // the open dialog's own buffer

// A null image, or one without a bitmap, gives an empty view whose buffer is null.
BitmapView ViewOfImage(const CIE_ImageObject* image) {
  if (image == nullptr || image->bitmap() == nullptr) return BitmapView{};
  return BitmapView{image->GetFormat(), image->GetWidth(), image->GetHeight(), image->GetPitch(), image->GetBuffer()};
}

// Only images of one byte per pixel serve as masks; any other format gives an empty MaskView.
MaskView MaskOfImage(const CIE_ImageObject* image) {
  const BitmapView view = ViewOfImage(image);
  if (view.buffer == nullptr || ImageBytesPerPixel(view.format) != 1) return MaskView{};
  return MaskView{view.buffer, view.width, view.height, view.pitch};
}

// A float from a file truncated to an int; what is not a number in range is 0.
int32_t Truncate(float value) {
  // The negated test also rejects NaN, and the upper bound keeps the cast within int32. Example:
  // 299.7 gives 299, -0.5 gives 0, and -3 gives 0.
  if (!(value > -1.0f) || value >= 2147483520.0f) return 0;
  return static_cast<int32_t>(value);
}

// The decoded bitmap taken into a new image object (normalised to 24 bits),
// then given back.
std::unique_ptr<CIE_ImageObject> TakeBitmap(ZPD_Bitmap decoded) {
  // OwnedBitmap takes the decoded bitmap at once, so it is released on the failure paths below. A
  // null input gives null.
  OwnedBitmap bitmap(decoded);
  if (!bitmap) return nullptr;
  auto image = std::make_unique<CIE_ImageObject>();
  if (!image->SetBitmap(bitmap.get(), nullptr, 1)) return nullptr;
  return image;
}

}  // namespace

std::u16string ExchangeText(uint32_t id) { return ImageModuleText(static_cast<int32_t>(id)); }

void ResolutionInDpi(int32_t x, int32_t y, int32_t unit, int32_t* horizontal, int32_t* vertical) {
  switch (unit) {
    case 0: x = y = 96; break;
    // Per-centimetre values: 118 / 0.3937 is about 299.7, which truncates to 299.
    case 2: x = Truncate(static_cast<float>(x / 0.3937)), y = Truncate(static_cast<float>(y / 0.3937)); break;
    // Per-metre values: 3780 gives 96, while a small value such as 30 truncates to 0 and falls
    // back to 96 below.
    case 3: x = static_cast<int32_t>(x / 39.37), y = static_cast<int32_t>(y / 39.37); break;
    default: break;
  }
  // A resolution below 1 would make a page image of no size or a negative one.
  *horizontal = x >= 1 ? x : 96;
  *vertical = y >= 1 ? y : 96;
}

void ReadImageResolution(int32_t* horizontal, int32_t* vertical, ZPD_ImageInfo info) {
  int32_t x = HostImageInfoGetXResolution(info);
  int32_t y = HostImageInfoGetYResolution(info);
  // Only the low 16 bits of the unit are kept.
  int32_t unit = HostImageInfoGetResolutionUnit(info) & 0xFFFF;
  // The tags are consulted when either attribute is below 2. The unit tag is read only when both
  // tag values are at least 1; otherwise unit 0 yields 96 by 96.
  if (x < 2 || y < 2) {
    // TIFF tags: XResolution, YResolution, ResolutionUnit.
    float tx = 0, ty = 0, tu = 0;
    HostImageInfoGetTag(info, 282, &tx);
    HostImageInfoGetTag(info, 283, &ty);
    x = Truncate(tx), y = Truncate(ty);
    unit = 0;
    if (x >= 1 && y >= 1 && HostImageInfoGetTag(info, 296, &tu)) unit = Truncate(tu);
  }
  ResolutionInDpi(x, y, unit, horizontal, vertical);
}

std::unique_ptr<CIE_ImageObject> OpenImageFile(ZPD_Window parent, int32_t* compress, int32_t* horizontal,
                                               int32_t* vertical) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::kOpen;
  request.owner = reinterpret_cast<platform::WindowHandle>(parent);
  request.filter = platform::FileFilterFromBars(ExchangeText(kTextImageFilter));
  request.filter_index = 1;
  request.flags = platform::kFileHideReadOnly | platform::kFileOverwritePrompt | platform::kFileExtensionDifferent;
  request.name_capacity = kOpenNameUnits;
  request.child_template = kTemplateOpenImageChild;
  // Answers false only when the user picks Cancel in the warning shown for ticking the compress
  // box; other controls and unticking always pass.
  request.on_check = [parent](int32_t control, bool checked) {
    if (control != kControlCompressImage || !checked) return true;
    return HostUIMessageBox(ExchangeText(kTextCompressWarning).c_str(), kBoxOkCancel,
                            ExchangeText(kTextWarning).c_str(), 0, parent) != kAnswerCancel;
  };
  platform::FileDialogResult chosen;
  if (!platform::CommonDialogs::System().RunFileDialog(request, &chosen)) return nullptr;
  *compress = std::count(chosen.checked.begin(), chosen.checked.end(), kControlCompressImage) != 0 ? 1 : 0;
  *horizontal = *vertical = 96;

  ZPD_Bitmap decoded = nullptr;
  // If the stream cannot be opened, decoded stays null and TakeBitmap returns null, so an
  // unreadable file also shows "not enough memory!".
  if (HostOwned<HostFileReadRelease> stream{HostFileReadOpen(chosen.path.c_str())}) {
    decoded = HostBitmapLoadImage(stream.get());
    if (HostOwned<HostImageInfoRelease> info{HostImageInfoLoad(stream.get(), 0)}) {
      ReadImageResolution(horizontal, vertical, info.get());
    }
  }
  std::unique_ptr<CIE_ImageObject> image = TakeBitmap(decoded);
  if (!image) ShowNotEnoughMemory(parent);
  return image;
}

std::unique_ptr<CIE_ImageObject> OpenImageForReplace(ZPD_Window view) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::kOpen;
  request.filter = platform::FileFilterFromBars(ExchangeText(kTextImageFilter));
  request.filter_index = 1;
  request.flags = platform::kFileMustExist | platform::kFilePathMustExist | platform::kFileHideReadOnly;
  request.name_capacity = kNameUnits;
  request.title_capacity = kNameUnits;
  platform::FileDialogResult chosen;
  if (!platform::CommonDialogs::System().RunFileDialog(request, &chosen)) return nullptr;
  // A title without a '.' returns null without any message.
  if (chosen.title.find(u'.') == std::u16string::npos) return nullptr;
  std::unique_ptr<CIE_ImageObject> image = TakeBitmap(HostBitmapIOLoadFile(chosen.path.c_str()));
  if (!image) ShowNotEnoughMemory(view);
  return image;
}

platform::com::HGLOBAL BuildClipboardDib(const CIE_ImageObjectModify& modifier, const CIE_ImageSelection* selection,
                               int floating) {
  const BitmapView view = ViewOfImage(modifier.image.get());
  // Nothing is built for an image without usable pixels or with a width or height of zero.
  if (!view.Usable() || view.width <= 0 || view.height <= 0) return nullptr;
  // The header the host writes for the bitmap keeps its resolution.
  HostOwned<HostByteStringDestroy> saved(HostByteStringNew());
  int32_t saved_size = 0;
  const char* saved_bytes = nullptr;
  if (saved && HostBitmapIOSaveDib(modifier.image->bitmap(), saved.get())) {
    saved_bytes = HostByteStringGetBytes(saved.get(), &saved_size);
  }
  const auto* header = reinterpret_cast<const uint8_t*>(saved_bytes);
  const size_t header_size = saved_bytes != nullptr ? static_cast<size_t>(std::max(saved_size, 0)) : 0;

  std::vector<uint8_t> dib;
  // No selection, or an inactive one, copies the whole image without a mask.
  if (selection == nullptr || !selection->active) {
    dib = NewDib24(header, header_size, view.width, view.height);
    if (!dib.empty()) FillDibRows(&dib, view, 0, 0, nullptr, 0, 0);
  } else {
    const MaskView mask = MaskOfImage(selection->floating_mask.get());
    const MaskView* mask_arg = mask.data != nullptr ? &mask : nullptr;
    if (floating) {
      dib = NewDib24(header, header_size, view.width, view.height);
      if (!dib.empty()) FillDibRows(&dib, view, 0, 0, mask_arg, 0, 0);
    } else {
      // The box at the selection's origin, the size of its floating mask.
      const int64_t left = selection->origin_x, top = selection->origin_y;
      const int64_t right = left + mask.width, bottom = top + mask.height;
      // Returns null without a usable mask, or when the box lies wholly outside the image on any
      // side.
      if (mask_arg == nullptr || left >= view.width || right <= 0 || top >= view.height || bottom <= 0) return nullptr;
      // Only the left and top are cut. Example: origin (-10, 5) with a 30 x 20 mask gives a DIB of
      // 20 x 20 starting at image column 0. FillDibRows also gets the uncut origin, so the mask
      // stays aligned.
      const int64_t cut_left = std::max<int64_t>(left, 0), cut_top = std::max<int64_t>(top, 0);
      dib = NewDib24(header, header_size, static_cast<int32_t>(right - cut_left),
                     static_cast<int32_t>(bottom - cut_top));
      if (!dib.empty()) {
        FillDibRows(&dib, view, static_cast<int32_t>(cut_left), static_cast<int32_t>(cut_top), mask_arg,
                    static_cast<int32_t>(left), static_cast<int32_t>(top));
      }
    }
  }
  if (dib.empty()) return nullptr;
  return platform::GlobalBlockOf(dib.data(), dib.size());
}

void CopyImageToClipboard(const CIE_ImageObjectModify& modifier, const CIE_ImageSelection* selection, int floating) {
  // The clipboard is opened before the DIB is built, and nothing is put if it cannot be opened.
  platform::OpenClipboard clipboard(nullptr);
  if (!clipboard.is_open()) return;
  platform::com::HGLOBAL block = BuildClipboardDib(modifier, selection, floating);
  if (block == nullptr) return;
  platform::Clipboard& system = platform::Clipboard::System();
  // Existing clipboard contents are emptied before the DIB is set.
  system.Empty();
  // On success the block is left to the clipboard. Only when SetData fails is it freed here.
  if (system.SetData(platform::kClipboardDib, block) == nullptr) platform::FreeGlobalMemory(block);
}

std::unique_ptr<CIE_ImageObject> PasteImageFromClipboard() {
  platform::com::HGLOBAL copy = nullptr;
  {
    platform::OpenClipboard clipboard(nullptr);
    if (!clipboard.is_open()) return nullptr;
    auto* data = static_cast<platform::com::HGLOBAL>(platform::Clipboard::System().GetData(platform::kClipboardDib));
    if (data == nullptr) return nullptr;
    const size_t size = platform::GlobalMemorySize(data);
    if (const void* bytes = platform::LockGlobalMemory(data)) {
      copy = platform::GlobalBlockOf(bytes, size);
      platform::UnlockGlobalMemory(data);
    }
  }
  if (copy == nullptr) return nullptr;
  std::unique_ptr<CIE_ImageObject> image = ImageFromDib(copy);
  // The copy is always freed, whether decoding succeeded or not.
  platform::FreeGlobalMemory(copy);
  return image;
}

std::unique_ptr<CIE_ImageObject> ImageFromDib(platform::com::HGLOBAL block) {
  const size_t size = platform::GlobalMemorySize(block);
  // A block that cannot be locked gives null. Every path past this point unlocks it.
  const auto* data = static_cast<const uint8_t*>(platform::LockGlobalMemory(block));
  if (data == nullptr) return nullptr;
  std::unique_ptr<CIE_ImageObject> image;
  DibLayout layout;
  if (ParseDib(data, size, &layout) == DibStatus::kOk) {
    image = std::make_unique<CIE_ImageObject>();
    if (image->CreateBlank(layout.width, layout.height, kFormatArgb, nullptr, 0)) {
      const BitmapView view = ViewOfImage(image.get());
      // Pixels are decoded only into a 32-bit buffer whose size matches the parsed layout; any
      // other image is dropped.
      if (view.format == kImageFormatArgb32 && view.width == layout.width && view.height == layout.height) {
        DecodeDibPixels(data, layout, view);
      } else {
        image.reset();
      }
    } else {
      image.reset();
    }
  }
  platform::UnlockGlobalMemory(block);
  return image;
}

bool SaveImageAsBmp(CIE_ImageObjectModify& modifier, const CIE_ImageSelection* selection, ZPD_Window owner) {
  if (!modifier.image || modifier.image->bitmap() == nullptr) return false;
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::kSave;
  // The BMP pattern is appended to the translated filter text before it is split on bars.
  request.filter = platform::FileFilterFromBars(ExchangeText(kTextBitmapFilter) + u"|*.bmp|");
  request.filter_index = 1;
  request.name_capacity = kNameUnits;
  request.title_capacity = kNameUnits;
  platform::FileDialogResult chosen;
  if (!platform::CommonDialogs::System().RunFileDialog(request, &chosen)) return false;

  // Once a name is chosen, a picture not written says so.
  const auto not_saved = [owner] {
    HostUIMessageBox(ExchangeText(kTextPictureNotSaved).c_str(), kBoxExclamation, nullptr, 0, owner);
    return false;
  };
  std::unique_ptr<CIE_ImageObjectModify> lifted;
  if (selection != nullptr && selection->active) {
    // The selection's pixels, white and transparent around them; the alpha
    // is dropped in the file.
    if (!modifier.LiftSelection(&lifted, selection, 0xFFFFFF, 0)) return not_saved();
  }
  // The bit depth is checked on the edited image itself, even when the lifted copy is the one
  // encoded.
  if (HostBitmapGetBpp(modifier.image->bitmap()) != 24) return not_saved();
  // Encodes the lifted selection when there is one, and otherwise the whole image.
  const std::vector<uint8_t> bytes = EncodeBmp24(ViewOfImage(lifted ? lifted->image.get() : modifier.image.get()));
  if (bytes.empty()) return not_saved();

  // The file the name held is replaced only by a whole new one; a device or
  // a pipe under the name is left alone.
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // BmpFileName gives the name with ".bmp" added when needed.
  if (!platform::WriteRegularFileAtomically(BmpFileName(chosen.path), file, nullptr)) return not_saved();
  return true;
}

void ShowNotEnoughMemory(ZPD_Window owner) {
  HostUIMessageBox(ExchangeText(kTextNotEnoughMemory).c_str(), kBoxExclamation, nullptr, 0, owner);
}

}  // namespace pagewright
