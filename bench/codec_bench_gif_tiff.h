// Part of codec_bench (included inside its namespace): the GIF module beside
// giflib's DGifSlurp on a 2000 x 2000 animated GIF of 10 frames, and the TIFF
// module beside libtiff's TIFFReadRGBAImage on a 4000 x 3000 LZW TIFF, both
// files written by the libraries themselves. Names hold Gif and Tiff, so
// --benchmark_filter='Gif|Tiff' runs just these.

// ---- GIF ----

constexpr int kGifSide = 2000;
// GifModule succeeds only if it decodes exactly this many frames.
constexpr int kGifFrames = 10;

// giflib's write callback: appends each chunk to the vector passed as UserData to EGifOpen, and
// returns the full size so giflib treats every write as complete.
int WriteGifBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Ten full frames of 256-colour photo-like content, each moved a little.
const std::vector<uint8_t>& AnimatedGif() {
  // The static is built once, on the first call, and reused by both decoders on every later
  // benchmark iteration.
  static const std::vector<uint8_t> file = [] {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
      // The blue value wraps when cast to a byte; for example, i = 100 gives 700, which stores as
      // 188.
      colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 7)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    // The canvas is 2000 x 2000 with a colour resolution of 8 bits and background index 0, and the
    // 256-entry map is the global palette.
    EGifPutScreenDesc(gif, kGifSide, kGifSide, 8, 0, map);
    std::mt19937 random(2000);
    std::vector<GifPixelType> line(kGifSide);
    for (int frame = 0; frame < kGifFrames; ++frame) {
      // Each frame covers the whole canvas, is not interlaced, and has no local map, so it uses
      // the global palette.
      EGifPutImageDesc(gif, 0, 0, kGifSide, kGifSide, false, nullptr);
      for (int y = 0; y < kGifSide; ++y) {
        for (int x = 0; x < kGifSide; ++x) {
          // Tiles of 250 x 200 pixels have no noise, and the flat tiles shift diagonally each
          // frame, so consecutive frames differ.
          const bool flat = ((x / 250) + (y / 200) + frame) % 4 == 0;
          const int noise = flat ? 0 : static_cast<int>(random() % 5);
          // For x = 1000, y = 32, frame 0: 1000 * 255 / 2000 / 2 = 63, plus (32 / 16) % 64 = 2,
          // gives 65 before noise; the largest value is 138 + 63 + 4 = 205, so it fits in a byte.
          line[x] = static_cast<GifPixelType>((x + frame * 20) * 255 / kGifSide / 2 + (y / 16) % 64 + noise);
        }
        EGifPutLine(gif, line.data(), kGifSide);
      }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
  }();
  return file;
}

// giflib's read callback: the cursor holds the source vector and the current offset; it returns
// fewer bytes near the end and 0 once the data is used up.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* cursor = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(size), cursor->first->size() - cursor->second);
  std::memcpy(out, cursor->first->data() + cursor->second, count);
  cursor->second += count;
  return static_cast<int>(count);
}

void GifGiflib(std::vector<uint8_t>* copy) {
  // The cursor lives on the stack for the whole decode because DGifOpen keeps its address as
  // UserData.
  std::pair<const std::vector<uint8_t>*, size_t> cursor(&AnimatedGif(), 0);
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, ReadGifBytes, &error);
  // DGifSlurp decodes every frame into SavedImages; a null copy means only the decode is timed.
  if (gif && DGifSlurp(gif) == GIF_OK && copy) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      // Width is widened to size_t before the multiply, so a 2000 x 2000 frame adds 4,000,000
      // indices.
      copy->insert(copy->end(), image.RasterBits,
                   image.RasterBits + static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height);
    }
  }
  // The file is closed even when DGifSlurp failed, as long as it opened.
  if (gif) DGifCloseFile(gif, &error);
}

bool GifModule(std::vector<uint8_t>* copy) {
  CCodec_GifModule module;
  CCodec_GifFrameReader reader;
  const std::vector<uint8_t>& file = AnimatedGif();
  const CCodec_GifImage image =
      reader.Read(&module, file.data(), static_cast<uint32_t>(file.size()), static_cast<uint32_t>(file.size()));
  if (copy) {
    for (const CCodec_GifFrameData& frame : image.frames) copy->insert(copy->end(), frame.indices.begin(), frame.indices.end());
  }
  // Success needs an empty error string and all 10 frames.
  return image.error.empty() && image.frames.size() == kGifFrames;
}

void BM_GifRatio(benchmark::State& state) { RunRatio(state, GifModule, GifGiflib, "giflib"); }
// Results are shown in milliseconds, and each benchmark runs for at least 3 seconds.
BENCHMARK(BM_GifRatio)->Unit(benchmark::kMillisecond)->MinTime(3);

// ---- TIFF ----

// The photo as an RGB TIFF with LZW strips, written by libtiff.
MemoryTiff& PhotoTiff() {
  static MemoryTiff file = [] {
    MemoryTiff tiff;
    TIFF* out = tiff.Open("w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kPhotoWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kPhotoHeight);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // A requested size of 0 lets libtiff choose how many rows go in each LZW strip.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
    std::vector<uint8_t> row(kPhotoRowBytes);
    for (int y = 0; y < kPhotoHeight; ++y) {
      std::memcpy(row.data(), Photo().data() + static_cast<size_t>(y) * kPhotoRowBytes, kPhotoRowBytes);
      TIFFWriteScanline(out, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(out);
    return tiff;
  }();
  return file;
}

void TiffLibtiff(std::vector<uint8_t>* copy) {
  TIFF* in = PhotoTiff().Open("r");
  std::vector<uint32_t> raster(static_cast<size_t>(kPhotoWidth) * kPhotoHeight);
  // Top-left orientation puts row 0 at the top, matching the module's bitmap; the final 1 makes
  // libtiff stop at the first error.
  if (in && TIFFReadRGBAImageOriented(in, kPhotoWidth, kPhotoHeight, raster.data(), ORIENTATION_TOPLEFT, 1) && copy) {
    // Each packed pixel fills 4 bytes, so copying them on a little-endian host yields R, G, B, A
    // byte order.
    copy->resize(raster.size() * 4);
    std::memcpy(copy->data(), raster.data(), copy->size());
  }
  if (in) TIFFClose(in);
}

bool TiffModule(std::vector<uint8_t>* copy) {
  CCodec_TiffModule module;
  std::vector<uint8_t>& data = PhotoTiff().data;
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(data.data(), data.size(), false);
  CCodec_TiffContext* context = module.CreateDecoder(stream);
  bool ok = context && module.LoadFrameInfo(context, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  CZV_DIBitmap bitmap;
  // Each step runs only if every earlier step succeeded.
  ok = ok && bitmap.Create(kPhotoWidth, kPhotoHeight, ZV_FMT_ARGB32) && module.DecodeFrame(context, &bitmap);
  // The decoder is destroyed before the stream it reads is released.
  if (context) module.DestroyDecoder(context);
  stream->Release();
  if (ok && copy) {
    // B, G, R, A back to libtiff's R, G, B, A for the comparison.
    for (int y = 0; y < kPhotoHeight; ++y) {
      const uint8_t* row = bitmap.GetScanline(y);
      // Each 4-byte pixel stores B, G, R, A, so indices 2, 1, 0, 3 reorder it.
      for (int x = 0; x < kPhotoWidth; ++x) copy->insert(copy->end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]});
    }
  }
  return ok;
}

void BM_TiffRatio(benchmark::State& state) { RunRatio(state, TiffModule, TiffLibtiff, "libtiff"); }
BENCHMARK(BM_TiffRatio)->Unit(benchmark::kMillisecond)->MinTime(3);
