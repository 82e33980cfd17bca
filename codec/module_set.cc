#include "codec/module_set.h"

#include <new>

#include "codec/basic_module.h"
#include "codec/bmp_module.h"
#include "codec/fax_module.h"
#include "codec/flate_module.h"
#include "codec/gif_module.h"
#include "codec/icc_module.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/jpeg_module.h"
#include "codec/jpx_module.h"
#include "codec/png_module.h"
#include "codec/tiff_module.h"

CCodec_ModuleSet* CCodec_ModuleSet::Create() {
  void* block = ZV_Allocate(1, sizeof(CCodec_ModuleSet), 0);
  return block ? new (block) CCodec_ModuleSet : nullptr;
}

void CCodec_ModuleSet::Destroy(CCodec_ModuleSet* set) {
  if (!set) return;
  set->~CCodec_ModuleSet();
  ZV_Release(set, 0);
}

// Construction order: Basic, Fax, JPEG, JPEG 2000, JBIG2, ICC, PNG, GIF, BMP,
// TIFF, Flate. The lines marked "joins" create the modules still to be built.
CCodec_ModuleSet::CCodec_ModuleSet() {
  spare_ = nullptr;
  basic_ = new CCodec_BasicModule;
  fax_ = new CCodec_FaxModule;
  jpeg_ = new CCodec_JpegModule;  // its external provider null
  jpx_ = new CCodec_JpxModule;
  jbig2_ = new CCodec_Jbig2Module;
  icc_ = new CCodec_IccModule;
  png_ = new CCodec_PngModule;  // its error text zeroed
  gif_ = new CCodec_GifModule;  // its error text zeroed
  bmp_ = new CCodec_BmpModule;  // its error text zeroed
  tiff_ = new CCodec_TiffModule(icc_);  // CMYK frames through the ICC module
  flate_ = new CCodec_FlateModule;
}

// Destruction order: Basic, Fax, JPEG, Flate, ICC, JPEG 2000, JBIG2, TIFF,
// PNG, GIF, BMP, each through its virtual destructor.
CCodec_ModuleSet::~CCodec_ModuleSet() {
  delete basic_;
  delete fax_;
  delete jpeg_;
  delete flate_;
  delete icc_;
  delete jpx_;
  delete jbig2_;
  delete tiff_;
  delete png_;
  delete gif_;
  delete bmp_;
}
