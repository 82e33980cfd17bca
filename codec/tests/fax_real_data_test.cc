// Our fax decoding of data that others encoded (libtiff, and the CCITT TIFF
// files of another project), against libtiff's decodings of the same data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/fax_module.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kTextWidth = 400;
constexpr int kTextHeight = 100;

TEST(FaxRealDataTest, G4StreamThroughFaxG4Decode) {
  ZV_REQUIRE_TESTDATA();
  const Bytes source = testdata::Read("tiff/generated/streams/text.g4");
  const Bytes black1 = testdata::Read("tiff/generated/streams/text-1bit-black1.raw");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(black1.size(), static_cast<size_t>(kTextWidth / 8 * kTextHeight));
  Bytes rows(black1.size());
  int64_t position = 0;
  ASSERT_TRUE(FaxG4Decode(source.data(), static_cast<uint32_t>(source.size()), &position, rows.data(), kTextWidth,
                          kTextHeight, 0));
  for (uint8_t& byte : rows) byte = static_cast<uint8_t>(~byte);
  EXPECT_TRUE(rows == black1);
  // The rows end where the EOFB (two EOLs, then fill to a byte) begins.
  const int64_t end = static_cast<int64_t>(source.size()) * 8;
  EXPECT_LE(position, end - 24);
  EXPECT_GT(position, end - 32);
}

}  // namespace
