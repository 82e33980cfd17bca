// Symbol dictionaries, text regions, pattern dictionaries and halftone
// regions on data coded here, where the real files do not reach: export
// runs, loops that the data drives past its end, sizes and positions beyond
// 32 bits, references to symbols without bitmaps, patterns wider than an
// 8-bit offset, retained contexts of another template, and the combination
// operators a halftone region may name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_halftone_region.h"
#include "codec/jbig2/jbig2_pattern_dict.h"
#include "codec/jbig2/jbig2_symbol_dict.h"
#include "codec/jbig2/jbig2_text_region.h"
#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"
#include "codec/tests/libtiff_ccitt.h"

namespace {

using jbig2_test::ArithStream;
using jbig2_test::BitWriter;
using jbig2_test::Bytes;
using jbig2_test::NominalAt;
using jbig2_test::Page;
using jbig2_test::PageOf;
using jbig2_test::RandomImage;
using jbig2_test::RecordingModule;
using jbig2_test::TestImage;

// Coded data with its reader, MQ decoder and context blocks.
struct Input {
  Input(CJBig2_Module* module, Bytes coded)
      : module(module),
        data(std::move(coded)),
        reader(module, data.data(), static_cast<uint32_t>(data.size())),
        decoder(module, &reader),
        generic(JBig2_NewContexts(module, 65536)),
        refinement(JBig2_NewContexts(module, 8192)) {}
  ~Input() {
    module->Free(generic);
    module->Free(refinement);
  }

  CJBig2_Module* module;
  Bytes data;
  CJBig2_BitReader reader;
  CJBig2_MQDecoder decoder;
  CJBig2_ArithContext* generic;
  CJBig2_ArithContext* refinement;
};

// An arithmetic dictionary of `symbols.size()` new symbols in one height
// class, no input symbols, template 0 with nominal AT pixels.
CJBig2_SymbolDictProc ArithDictionary(CJBig2_Module* module, uint32_t new_symbols, uint32_t exported) {
  CJBig2_SymbolDictProc proc(module);
  proc.SDNUMNEWSYMS = new_symbols;
  proc.SDNUMEXSYMS = exported;
  std::copy(NominalAt(0), NominalAt(0) + 8, proc.SDAT);
  return proc;
}

// Export runs decoded by IAEX: runs that export part of the symbols, more
// than SDNUMEXSYMS, a run past the symbols, a negative run, and runs of 0
// that would never end.
TEST(Jbig2SymbolDictTest, ExportRuns) {
  const TestImage first = RandomImage(5, 4, 1);
  const TestImage second = RandomImage(3, 4, 2);
  const struct {
    const char* name;
    std::vector<int64_t> runs;
    uint32_t exported;
    std::vector<const TestImage*> expected;  // empty with ok false: the dictionary fails
    bool ok;
  } cases[] = {
      {"both", {0, 2}, 2, {&first, &second}, true},
      {"the second", {1, 1}, 2, {&second}, true},
      {"beyond SDNUMEXSYMS", {0, 2}, 1, {&first}, true},
      {"a run past the symbols", {0, 3}, 2, {}, false},
      {"a negative run", {-1, 3}, 2, {}, false},
      {"runs of 0 only", {0, 0, 0, 0, 0}, 2, {}, false},
  };
  for (const auto& c : cases) {
    ArithStream stream;
    stream.Int("IADH", 4);
    stream.Int("IADW", 5);
    stream.Generic(first, 0, NominalAt(0));
    stream.Int("IADW", -2);
    stream.Generic(second, 0, NominalAt(0));
    stream.Oob("IADW");
    for (int64_t run : c.runs) stream.Int("IAEX", run);
    RecordingModule module;
    Input input(&module, stream.Finish());
    CJBig2_SymbolDictProc proc = ArithDictionary(&module, 2, c.exported);
    CJBig2_SymbolSet* set = proc.DecodeArith(&input.decoder, input.generic, input.refinement);
    ASSERT_EQ(set != nullptr, c.ok) << c.name;
    if (!set) continue;
    ASSERT_EQ(set->count, c.expected.size()) << c.name;
    for (uint32_t i = 0; i < set->count; ++i) {
      EXPECT_TRUE(jbig2_test::FromBitmap(set->symbols[i]) == PageOf(*c.expected[i])) << c.name << " " << i;
    }
    CJBig2_SymbolSet::Destroy(set);
  }
}

// An empty dictionary reads nothing; a height class that ends at once holds
// no symbol and the next follows; a symbol of width 0 counts without bitmap.
TEST(Jbig2SymbolDictTest, EmptyClassesAndSymbols) {
  RecordingModule module;
  {
    Input input(&module, Bytes{});
    CJBig2_SymbolDictProc proc = ArithDictionary(&module, 0, 0);
    CJBig2_SymbolSet* set = proc.DecodeArith(&input.decoder, input.generic, input.refinement);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 0u);
    CJBig2_SymbolSet::Destroy(set);
  }
  const TestImage symbol = RandomImage(6, 2, 3);
  ArithStream stream;
  stream.Int("IADH", 3);
  stream.Oob("IADW");  // a class of height 3 without symbols
  stream.Int("IADH", -1);
  stream.Int("IADW", 0);  // width 0: no bitmap
  stream.Int("IADW", 6);
  stream.Generic(symbol, 0, NominalAt(0));
  stream.Oob("IADW");
  stream.Int("IAEX", 0);
  stream.Int("IAEX", 2);
  Input input(&module, stream.Finish());
  CJBig2_SymbolDictProc proc = ArithDictionary(&module, 2, 2);
  CJBig2_SymbolSet* set = proc.DecodeArith(&input.decoder, input.generic, input.refinement);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 2u);
  EXPECT_EQ(set->symbols[0], nullptr);
  EXPECT_TRUE(jbig2_test::FromBitmap(set->symbols[1]) == PageOf(symbol));
  CJBig2_SymbolSet::Destroy(set);
}

// Loops whose count comes from the data end soon after the data does: empty
// height classes (DH 0, DW out-of-band) on and on, and a text region of
// 2^32 - 1 instances over no data at all. The values decoded count the
// steps: a few for each of the at most kMaxStepsPastData steps taken past
// the data.
TEST(Jbig2SymbolDictTest, LoopsEndWithTheData) {
  constexpr uint64_t kMostValues = 4 * uint64_t{CJBig2_MQDecoder::kMaxStepsPastData};
  RecordingModule module;
  ArithStream stream;
  for (int i = 0; i < 200; ++i) {
    stream.Int("IADH", 0);
    stream.Oob("IADW");
  }
  Input dictionary_input(&module, stream.Finish());
  CJBig2_SymbolDictProc dictionary = ArithDictionary(&module, 1, 1);
  EXPECT_EQ(dictionary.DecodeArith(&dictionary_input.decoder, dictionary_input.generic, dictionary_input.refinement),
            nullptr);
  EXPECT_GT(dictionary_input.decoder.GetValuesDecoded(), 400u);
  EXPECT_LT(dictionary_input.decoder.GetValuesDecoded(), kMostValues);

  RecordingModule text_module;
  Input text_input(&text_module, Bytes{});
  CJBig2_Bitmap* symbol = CJBig2_Bitmap::Create(&text_module, 3, 3);
  CJBig2_TextRegionProc text(&text_module);
  text.SBW = 20;
  text.SBH = 20;
  text.SBNUMINSTANCES = 0xFFFFFFFF;
  text.SBNUMSYMS = 1;
  text.SBSYMS = &symbol;
  EXPECT_EQ(text.DecodeArith(&text_input.decoder, nullptr, nullptr), nullptr);
  EXPECT_LT(text_input.decoder.GetValuesDecoded(), kMostValues);
  CJBig2_Bitmap::Destroy(symbol);
}

// A refinement (REFAGGNINST 1) must refer to a symbol decoded already that
// has a bitmap: here symbol 0 has width 0, and symbol 1 is the one being
// decoded. Arithmetic and Huffman coding.
TEST(Jbig2SymbolDictTest, RefinementReferencesMustBeDecodedBitmaps) {
  for (const uint32_t id : {0u, 1u}) {
    ArithStream stream;
    stream.Int("IADH", 2);
    stream.Int("IADW", 0);
    stream.Int("IADW", 3);
    stream.Int("IAAI", 1);
    stream.Id(1, id);
    stream.Int("IARDX", 0);
    stream.Int("IARDY", 0);
    RecordingModule module;
    Input input(&module, stream.Finish());
    CJBig2_SymbolDictProc proc = ArithDictionary(&module, 2, 2);
    proc.SDREFAGG = true;
    EXPECT_EQ(proc.DecodeArith(&input.decoder, input.generic, input.refinement), nullptr) << id;
    EXPECT_TRUE(module.Reported("symbol dictionary decoding procedure (arith): refinement references unknown symbol " +
                                std::to_string(id)))
        << id;

    // The same with Huffman tables B.4 (DH), B.2 (DW) and B.1.
    BitWriter bits;
    bits.Put("10");       // DH 2
    bits.Put("0");        // DW 0
    bits.Put("1110000");  // DW 3
    bits.Put("00001");    // REFAGGNINST 1
    bits.Put(id, 1);      // the ID, 1 bit for 2 symbols
    bits.Put("0");        // RDX 0 (B.15)
    bits.Put("0");        // RDY 0
    bits.Put("00000");    // BMSIZE 0
    RecordingModule huffman_module;
    const Bytes data = bits.Finish();
    CJBig2_BitReader reader(&huffman_module, data.data(), static_cast<uint32_t>(data.size()));
    CJBig2_StandardTables tables(&huffman_module);
    CJBig2_SymbolDictProc huffman = ArithDictionary(&huffman_module, 2, 2);
    huffman.SDHUFF = true;
    huffman.SDREFAGG = true;
    huffman.SDHUFFDH = tables.Get(4);
    huffman.SDHUFFDW = tables.Get(2);
    huffman.SDHUFFBMSIZE = tables.Get(1);
    huffman.SDHUFFAGGINST = tables.Get(1);
    CJBig2_ArithContext* contexts = JBig2_NewContexts(&huffman_module, 8192);
    EXPECT_EQ(huffman.DecodeHuffman(&reader, contexts), nullptr) << id;
    EXPECT_TRUE(huffman_module.Reported(
        "symbol dictionary decoding procedure (huffman): refinement references unknown symbol " + std::to_string(id)))
        << id;
    huffman_module.Free(contexts);
  }
}

// 65535 symbols of width 65535 in one Huffman height class: the collective
// bitmap's width passes 32 bits and the class fails instead of wrapping.
TEST(Jbig2SymbolDictTest, CollectiveWidthBeyond32Bits) {
  BitWriter bits;
  bits.Put("0");                    // DH 1 (B.4)
  bits.Put("111110");               // DW by B.2's upper range line: 75 + 32 bits
  bits.Put(65535 - 75, 32);
  for (int i = 1; i < 65535; ++i) bits.Put("0");  // DW 0: the same width again
  bits.Put("111111");               // out-of-band: the class ends
  bits.Put("00001");                // BMSIZE 1 (B.1): MMR
  bits.Put(0, 8);
  RecordingModule module;
  const Bytes data = bits.Finish();
  CJBig2_BitReader reader(&module, data.data(), static_cast<uint32_t>(data.size()));
  CJBig2_StandardTables tables(&module);
  CJBig2_SymbolDictProc proc = ArithDictionary(&module, 65535, 1);
  proc.SDHUFF = true;
  proc.SDHUFFDH = tables.Get(4);
  proc.SDHUFFDW = tables.Get(2);
  proc.SDHUFFBMSIZE = tables.Get(1);
  EXPECT_EQ(proc.DecodeHuffman(&reader, nullptr), nullptr);
}

// A Huffman dictionary's collective bitmap coded with MMR takes BMSIZE bytes
// (T.88 6.5.9), whatever the MMR decoder reads of them: libtiff's G4 encoder
// ends the data with an end-of-block code, which the decoder leaves unread,
// and the export runs come after it. Two symbols in one height class, only
// the second exported, which a text region places on the page; jbig2dec
// decodes the same file.
TEST(Jbig2SymbolDictTest, MmrCollectiveBitmapTakesBmsizeBytes) {
  const TestImage first = RandomImage(5, 6, 21);
  const TestImage second = RandomImage(7, 6, 22);
  TestImage collective(12, 6);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 12; ++x) collective.Set(x, y, x < 5 ? first.Get(x, y) : second.Get(x - 5, y));
  }
  const Bytes mmr = codec_test::LibtiffEncode(collective.Packed(), 12, 6, COMPRESSION_CCITTFAX4, 0);
  ASSERT_LT(mmr.size(), 272u);
  BitWriter classes;
  classes.Put("1110010");  // HCDH 6 (B.4: 4 + 2)
  classes.Put("1110010");  // DW 5 (B.2: 3 + 2)
  classes.Put("110");      // DW 2: width 7
  classes.Put("111111");   // out-of-band: the class ends
  if (mmr.size() < 16) {  // BMSIZE (B.1: 4 bits, or 16 + 8 bits)
    classes.Put("0");
    classes.Put(mmr.size(), 4);
  } else {
    classes.Put("10");
    classes.Put(mmr.size() - 16, 8);
  }
  BitWriter runs;
  runs.Put("00001");  // EXRUNLENGTH 1 (B.1): the first symbol is not exported
  runs.Put("00001");  // 1: the second is
  Bytes dictionary = {0x00, 0x01};  // SDHUFF; tables B.4, B.2, B.1
  jbig2_test::PutU32(dictionary, 1);
  jbig2_test::PutU32(dictionary, 2);
  dictionary = jbig2_test::Concat({dictionary, classes.Finish(), mmr, runs.Finish()});
  Bytes text = jbig2_test::RegionInfo(30, 20, 0, 0);
  text.insert(text.end(), {0x00, 0x10});  // REFCORNER TOPLEFT
  jbig2_test::PutU32(text, 1);
  ArithStream placement;
  placement.Int("IADT", 0);
  placement.Int("IADT", 4);  // the strip at T = 4
  placement.Int("IAFS", 9);
  placement.Oob("IADS");
  text = jbig2_test::Concat({text, placement.Finish()});
  const Bytes file = jbig2_test::SequentialFile({
      jbig2_test::Segment(0, 48, jbig2_test::PageInfo(30, 20)),
      jbig2_test::Segment(1, 0, dictionary),
      jbig2_test::Segment(2, 6, text, {1}),
      jbig2_test::Segment(3, 49, {}),
  });
  TestImage expected(30, 20);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 7; ++x) expected.Set(9 + x, 4 + y, second.Get(x, y));
  }
  RecordingModule module;
  const jbig2_test::Decoded decoded = jbig2_test::DecodeFirstPage(&module, file, 0);
  EXPECT_EQ(decoded.status, 4);
  EXPECT_TRUE(decoded.page == PageOf(expected));
  EXPECT_TRUE(jbig2_test::Jbig2decPage(file) == PageOf(expected));
}

// A dictionary that asks for the contexts the dictionary it refers to
// retained, where that one used another template (1024 contexts, not
// 65536): it starts from fresh contexts instead of copying past the kept
// block (ASan sees the overread otherwise), and decodes its symbol.
TEST(Jbig2SymbolDictTest, RetainedContextsOfAnotherTemplateAreNotTaken) {
  const TestImage kept = RandomImage(7, 5, 11);
  const TestImage fresh = RandomImage(9, 6, 12);
  auto dictionary = [](const TestImage& symbol, uint16_t flags, int32_t gbtemplate, const std::vector<int64_t>& runs) {
    Bytes data = {static_cast<uint8_t>(flags >> 8), static_cast<uint8_t>(flags)};
    for (int i = 0; i < (gbtemplate == 0 ? 8 : 2); ++i) data.push_back(static_cast<uint8_t>(NominalAt(gbtemplate)[i]));
    jbig2_test::PutU32(data, 1);  // SDNUMEXSYMS
    jbig2_test::PutU32(data, 1);  // SDNUMNEWSYMS
    ArithStream stream;
    stream.Int("IADH", symbol.height);
    stream.Int("IADW", symbol.width);
    stream.Generic(symbol, gbtemplate, NominalAt(gbtemplate));
    stream.Oob("IADW");
    for (int64_t run : runs) stream.Int("IAEX", run);
    const Bytes coded = stream.Finish();
    data.insert(data.end(), coded.begin(), coded.end());
    return data;
  };
  Bytes stream = jbig2_test::Segment(0, 0, dictionary(kept, 0x0A00, 2, {0, 1}));  // template 2, contexts retained
  const Bytes second = jbig2_test::Segment(1, 0, dictionary(fresh, 0x0100, 0, {1, 1}), {0});  // template 0, reuse
  stream.insert(stream.end(), second.begin(), second.end());
  RecordingModule module;
  CJBig2_DocDecoder* decoder = CJBig2_DocDecoder::Create(&module, nullptr, 0, stream.data(),
                                                         static_cast<uint32_t>(stream.size()), 3, nullptr);
  CJBig2_Bitmap* page = nullptr;
  EXPECT_EQ(decoder->StartFirstPage(&page, nullptr), 0);
  const CJBig2_SegmentRecord* first = decoder->FindSegment(0);
  const CJBig2_SegmentRecord* later = decoder->FindSegment(1);
  ASSERT_TRUE(first && first->GetSymbolSet() && later && later->GetSymbolSet());
  EXPECT_TRUE(first->GetSymbolSet()->contexts_retained);
  ASSERT_EQ(later->GetSymbolSet()->count, 1u);
  EXPECT_TRUE(jbig2_test::FromBitmap(first->GetSymbolSet()->symbols[0]) == PageOf(kept));
  EXPECT_TRUE(jbig2_test::FromBitmap(later->GetSymbolSet()->symbols[0]) == PageOf(fresh));
  CJBig2_DocDecoder::Destroy(decoder);
}

// Instances of a text region over one symbol (no ID bits) with each
// reference corner, a strip holding more instances than the region has (the
// rest are not placed), and a region of no instances, which is its default
// pixel.
TEST(Jbig2TextRegionTest, PlacementAndInstanceCount) {
  TestImage glyph(3, 2);
  glyph.Set(0, 0, 1);
  glyph.Set(2, 1, 1);
  const struct {
    int32_t corner;
    bool transposed;
    int32_t x0, y0, x1, y1;  // top-left corners of the two instances placed
  } cases[] = {
      // Instances at S = 2 and S = 2 + 2 (IDS) + 2 (width - 1 onward), T = 5.
      {JBIG2_CORNER_TOPLEFT, false, 2, 5, 6, 5},
      {JBIG2_CORNER_BOTTOMLEFT, false, 2, 4, 6, 4},
      {JBIG2_CORNER_TOPRIGHT, false, 2, 5, 6, 5},
      {JBIG2_CORNER_BOTTOMRIGHT, false, 2, 4, 6, 4},
      // Transposed: S runs down, advancing by the height - 1.
      {JBIG2_CORNER_TOPLEFT, true, 5, 2, 5, 5},
      {JBIG2_CORNER_BOTTOMRIGHT, true, 3, 2, 3, 5},
  };
  for (const auto& c : cases) {
    ArithStream stream;
    stream.Int("IADT", 0);  // STRIPT 0
    stream.Int("IADT", 5);  // the strip at T = 5
    stream.Int("IAFS", 2);
    stream.Int("IADS", 2);  // the second instance
    stream.Int("IADS", 1);  // a third, beyond SBNUMINSTANCES
    RecordingModule module;
    Input input(&module, stream.Finish());
    CJBig2_Bitmap* symbol = CJBig2_Bitmap::Create(&module, glyph.width, glyph.height);
    for (int32_t y = 0; y < glyph.height; ++y) {
      for (int32_t x = 0; x < glyph.width; ++x) symbol->SetPixel(x, y, glyph.Get(x, y));
    }
    CJBig2_TextRegionProc text(&module);
    text.SBW = 12;
    text.SBH = 12;
    text.SBNUMINSTANCES = 2;
    text.SBNUMSYMS = 1;
    text.SBSYMS = &symbol;
    text.REFCORNER = c.corner;
    text.TRANSPOSED = c.transposed;
    CJBig2_Bitmap* region = text.DecodeArith(&input.decoder, nullptr, nullptr);
    ASSERT_NE(region, nullptr);
    TestImage expected(12, 12);
    for (const auto& at : {std::make_pair(c.x0, c.y0), std::make_pair(c.x1, c.y1)}) {
      for (int32_t y = 0; y < glyph.height; ++y) {
        for (int32_t x = 0; x < glyph.width; ++x) {
          if (glyph.Get(x, y)) expected.Set(at.first + x, at.second + y, 1);
        }
      }
    }
    EXPECT_TRUE(jbig2_test::FromBitmap(region) == PageOf(expected)) << c.corner << " " << c.transposed;
    CJBig2_Bitmap::Destroy(region);
    CJBig2_Bitmap::Destroy(symbol);
  }

  RecordingModule module;
  Input input(&module, Bytes{});
  CJBig2_TextRegionProc empty(&module);
  empty.SBW = 9;
  empty.SBH = 2;
  empty.SBDEFPIXEL = 1;
  CJBig2_Bitmap* region = empty.DecodeArith(&input.decoder, nullptr, nullptr);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->GetPixel(8, 1), 1);
  EXPECT_EQ(region->GetPixel(0, 0), 1);
  CJBig2_Bitmap::Destroy(region);
}

// Text regions drawn onto a page: a region narrower than the page clips its
// instances at its own right edge, not the page's; one that starts lower
// keeps to its rows; XOR onto the page and a black default pixel keep the
// region's own pixels. jbig2dec, the Debian program, decodes the same file.
TEST(Jbig2TextRegionTest, RegionsOnThePageKeepToTheirRectangle) {
  const TestImage glyph = RandomImage(5, 4, 13);
  Bytes dict = {0x00, 0x00};
  for (int i = 0; i < 8; ++i) dict.push_back(static_cast<uint8_t>(NominalAt(0)[i]));
  jbig2_test::PutU32(dict, 1);
  jbig2_test::PutU32(dict, 1);
  {
    ArithStream stream;
    stream.Int("IADH", glyph.height);
    stream.Int("IADW", glyph.width);
    stream.Generic(glyph, 0, NominalAt(0));
    stream.Oob("IADW");
    stream.Int("IAEX", 0);
    stream.Int("IAEX", 1);
    const Bytes coded = stream.Finish();
    dict.insert(dict.end(), coded.begin(), coded.end());
  }
  // Two instances a strip: at S 2 and 8 (the second crosses x 10), T 1.
  auto text = [](uint32_t width, uint32_t y, uint8_t external_op, uint16_t flags) {
    Bytes data = jbig2_test::RegionInfo(width, 8, 0, y, external_op);
    data.push_back(static_cast<uint8_t>(flags >> 8));
    data.push_back(static_cast<uint8_t>(flags));
    jbig2_test::PutU32(data, 2);
    ArithStream stream;
    stream.Int("IADT", 0);
    stream.Int("IADT", 1);
    stream.Int("IAFS", 2);
    stream.Int("IADS", 2);
    stream.Oob("IADS");
    const Bytes coded = stream.Finish();
    data.insert(data.end(), coded.begin(), coded.end());
    return data;
  };
  const uint16_t top_left = 0x0010;
  const uint16_t black_xor = 0x0010 | 0x0200 | 0x0100;  // SBDEFPIXEL 1, SBCOMBOP XOR
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  jbig2_test::PutU32(file, 1);
  for (const Bytes& segment : {jbig2_test::Segment(0, 48, jbig2_test::PageInfo(30, 30)),
                               jbig2_test::Segment(1, 0, dict),
                               jbig2_test::Segment(2, 6, text(10, 0, 0, top_left), {1}),
                               jbig2_test::Segment(3, 6, text(40, 10, 0, top_left), {1}),
                               jbig2_test::Segment(4, 6, text(12, 20, 2, black_xor), {1}),
                               jbig2_test::Segment(5, 49, Bytes{})}) {
    file.insert(file.end(), segment.begin(), segment.end());
  }
  TestImage expected(30, 30);
  auto draw = [&](int32_t x0, int32_t y0, int32_t right, bool invert) {
    for (int32_t y = 0; y < glyph.height; ++y) {
      for (int32_t x = 0; x < glyph.width && x0 + x < right; ++x) {
        const int32_t v = glyph.Get(x, y);
        expected.Set(x0 + x, y0 + y, invert ? expected.Get(x0 + x, y0 + y) ^ v : expected.Get(x0 + x, y0 + y) | v);
      }
    }
  };
  draw(2, 1, 10, false);
  draw(8, 1, 10, false);
  draw(2, 11, 30, false);
  draw(8, 11, 30, false);
  // The XOR region: black background with the glyphs XOR-ed white, then
  // XOR-ed onto the white page.
  for (int32_t y = 20; y < 28; ++y) {
    for (int32_t x = 0; x < 12; ++x) expected.Set(x, y, 1);
  }
  draw(2, 21, 12, true);
  draw(8, 21, 12, true);
  RecordingModule module;
  const jbig2_test::Decoded decoded = jbig2_test::DecodeFirstPage(&module, file, 0);
  EXPECT_EQ(decoded.status, 4);
  EXPECT_TRUE(decoded.page == PageOf(expected));
  EXPECT_TRUE(jbig2_test::Jbig2decPage(file) == PageOf(expected));
}

// Patterns 200 pixels wide: the first AT pixel of the collective bitmap lies
// 200 pixels back, beyond what 8 signed bits hold.
TEST(Jbig2PatternDictTest, PatternsWiderThanAnEightBitOffset) {
  const TestImage collective = RandomImage(400, 5, 7);
  const int16_t at[8] = {-200, 0, -3, -1, 2, -2, -2, -2};
  ArithStream stream;
  stream.Generic(collective, 0, at);
  RecordingModule module;
  Input input(&module, stream.Finish());
  CJBig2_PatternDictProc proc(&module);
  proc.HDPW = 200;
  proc.HDPH = 5;
  proc.GRAYMAX = 1;
  CJBig2_PatternSet* set = proc.DecodeArith(&input.decoder, input.generic);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 2u);
  for (int32_t g = 0; g < 2; ++g) {
    TestImage pattern(200, 5);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 200; ++x) pattern.Set(x, y, collective.Get(g * 200 + x, y));
    }
    EXPECT_TRUE(jbig2_test::FromBitmap(set->patterns[g]) == PageOf(pattern)) << g;
  }
  CJBig2_PatternSet::Destroy(set);

  // A pattern width of 0 gives no dictionary.
  proc.HDPW = 0;
  EXPECT_EQ(proc.DecodeArith(&input.decoder, input.generic), nullptr);
}

// A halftone region over two patterns: grey values coded in Gray-code bit
// planes, grid points that overlap, reach outside the region, or lie past 32
// bits away; each combination operator, 5 to 7 composing as OR.
struct HalftoneCase {
  std::vector<uint32_t> values;  // one a grid column
  int32_t hgx;
  uint16_t hrx;
  uint8_t op;
  int32_t width = 16;  // of the region, 4 rows high
};

Page DecodeHalftone(const HalftoneCase& c, const std::vector<TestImage>& patterns, uint32_t* planes_used) {
  // Gray code, most significant plane first, on one encoder.
  uint32_t bpp = 1;
  while ((1u << bpp) < patterns.size()) ++bpp;
  *planes_used = bpp;
  ArithStream stream;
  const auto grid_width = static_cast<int32_t>(c.values.size());
  for (int32_t j = static_cast<int32_t>(bpp) - 1; j >= 0; --j) {
    TestImage plane(grid_width, 1);
    for (int32_t n = 0; n < grid_width; ++n) {
      const uint32_t gray = c.values[n] ^ (c.values[n] >> 1);
      plane.Set(n, 0, (gray >> j) & 1);
    }
    stream.Generic(plane, 0, NominalAt(0));
  }
  RecordingModule module;
  Input input(&module, stream.Finish());
  std::vector<CJBig2_Bitmap*> bitmaps;
  for (const TestImage& image : patterns) {
    CJBig2_Bitmap* bitmap = CJBig2_Bitmap::Create(&module, image.width, image.height);
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) bitmap->SetPixel(x, y, image.Get(x, y));
    }
    bitmaps.push_back(bitmap);
  }
  CJBig2_HalftoneRegionProc proc(&module);
  proc.HBW = c.width;
  proc.HBH = 4;
  proc.HNUMPATS = static_cast<uint32_t>(bitmaps.size());
  proc.HPATS = bitmaps.data();
  proc.HPW = 4;
  proc.HPH = 4;
  proc.HCOMBOP = c.op;
  proc.HGW = static_cast<uint32_t>(grid_width);
  proc.HGH = 1;
  proc.HGX = c.hgx;
  proc.HRX = c.hrx;
  CJBig2_Bitmap* region = proc.DecodeArith(&input.decoder, input.generic);
  const Page page = jbig2_test::FromBitmap(region);
  CJBig2_Bitmap::Destroy(region);
  for (CJBig2_Bitmap* bitmap : bitmaps) CJBig2_Bitmap::Destroy(bitmap);
  return page;
}

TEST(Jbig2HalftoneRegionTest, GridValuesAndOperators) {
  TestImage blank(4, 4);
  TestImage bar(4, 4);  // the left two columns
  TestImage last(4, 4);  // the top row
  for (int32_t y = 0; y < 4; ++y) {
    bar.Set(0, y, 1);
    bar.Set(1, y, 1);
  }
  for (int32_t x = 0; x < 4; ++x) last.Set(x, 0, 1);
  const std::vector<TestImage> patterns = {blank, bar, last};
  // Grid points 1 pixel apart horizontally (HRX 256): two bars at x and x + 1
  // overlap in one column.
  auto expected = [&](const std::vector<int32_t>& bar_x, uint8_t op, bool top_row_at_12, int32_t width = 16) {
    TestImage page(width, 4);
    for (int32_t x0 : bar_x) {
      for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = x0; x < x0 + 2; ++x) {
          if (x < 0 || x >= width) continue;
          page.Set(x, y, op == JBIG2_COMPOSE_XOR ? page.Get(x, y) ^ 1 : 1);
        }
      }
    }
    if (top_row_at_12) {
      for (int32_t x = 12; x < 16; ++x) page.Set(x, 0, 1);
    }
    return PageOf(page);
  };
  uint32_t planes = 0;
  for (uint8_t op : {0, 2, 5, 6, 7}) {
    const Page page = DecodeHalftone({{1, 1, 0}, 3 * 256, 256, op}, patterns, &planes);
    EXPECT_TRUE(page == expected({3, 4}, op, false)) << int{op};
  }
  EXPECT_EQ(planes, 2u);
  // A grid starting left of the region draws the visible part; a grey value
  // past the last pattern draws the last one.
  EXPECT_TRUE(DecodeHalftone({{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, -256, 256, 0}, patterns, &planes) ==
              expected({-1}, 0, true));
  // A dictionary of one pattern still takes one bit plane.
  EXPECT_TRUE(DecodeHalftone({{0, 0}, 0, 256, 0}, {bar}, &planes) == expected({0, 1}, 0, false));
  EXPECT_EQ(planes, 1u);
  // With HRX 65535, grid column 1 lies at x 255 and column 65537 at
  // (2^32 + 65599) / 256: 32-bit arithmetic would wrap it to x 256.
  const Page far = DecodeHalftone({std::vector<uint32_t>(65538, 1), 0, 65535, 0, 300}, {blank, bar}, &planes);
  EXPECT_TRUE(far == expected({0, 255}, 0, false, 300));
}

}  // namespace
