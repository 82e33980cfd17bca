#include "testdata/testdata.h"

namespace testdata {

std::string Dir() { return ZV_TESTDATA_DIR; }

bool Present() { return ZV_TESTDATA_PRESENT != 0; }

std::string FixturePath(const std::string& relative) {
  return std::string(ZV_SOURCE_DIR) + "/testdata/" + relative;
}

}  // namespace testdata
