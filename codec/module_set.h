// The codec module set: one object of each codec module, and the only way
// other code reaches a codec. The graphics engine and the PDF module set each
// keep a pointer to it (their codec link).
//
// Modules join the set as they are built. Until then their members stay null
// and their getters answer null; callers treat a null module as a missing
// codec.
#pragma once

#include "core/memory.h"

class ICodec_BasicModule;
class ICodec_FaxModule;
class ICodec_JpegModule;
class ICodec_JpxModule;
class ICodec_Jbig2Module;
class ICodec_IccModule;
class ICodec_FlateModule;
class ICodec_PngModule;
class ICodec_GifModule;
class ICodec_BmpModule;
class ICodec_TiffModule;

class CCodec_ModuleSet {
 public:
  // A new set with every module built so far, or null when the set itself
  // cannot be allocated. A module whose allocation failed stays null.
  static CCodec_ModuleSet* Create();
  // Destroys the modules and frees the set; null is allowed.
  static void Destroy(CCodec_ModuleSet* set);

  CCodec_ModuleSet(const CCodec_ModuleSet&) = delete;
  CCodec_ModuleSet& operator=(const CCodec_ModuleSet&) = delete;

  ICodec_BasicModule* GetBasicModule() const { return basic_; }
  ICodec_FaxModule* GetFaxModule() const { return fax_; }
  ICodec_JpegModule* GetJpegModule() const { return jpeg_; }
  ICodec_JpxModule* GetJpxModule() const { return jpx_; }
  ICodec_Jbig2Module* GetJbig2Module() const { return jbig2_; }
  ICodec_IccModule* GetIccModule() const { return icc_; }
  ICodec_FlateModule* GetFlateModule() const { return flate_; }
  ICodec_PngModule* GetPngModule() const { return png_; }
  ICodec_GifModule* GetGifModule() const { return gif_; }
  ICodec_BmpModule* GetBmpModule() const { return bmp_; }
  ICodec_TiffModule* GetTiffModule() const { return tiff_; }
  // The twelfth member, kept null.
  void* GetSpare() const { return spare_; }

 private:
  CCodec_ModuleSet();
  ~CCodec_ModuleSet();

  ICodec_BasicModule* basic_ = nullptr;
  ICodec_FaxModule* fax_ = nullptr;
  ICodec_JpegModule* jpeg_ = nullptr;
  ICodec_JpxModule* jpx_ = nullptr;
  ICodec_Jbig2Module* jbig2_ = nullptr;
  ICodec_IccModule* icc_ = nullptr;
  ICodec_FlateModule* flate_ = nullptr;
  ICodec_PngModule* png_ = nullptr;
  ICodec_GifModule* gif_ = nullptr;
  ICodec_BmpModule* bmp_ = nullptr;
  ICodec_TiffModule* tiff_ = nullptr;
  void* spare_ = nullptr;
};
