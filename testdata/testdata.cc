#include "testdata/testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testdata/build_paths.h"

namespace testdata {

std::string Dir() { return ZV_TESTDATA_DIR; }

bool Present() { return ZV_TESTDATA_PRESENT != 0; }

std::string FixturePath(const std::string& relative) {
  return std::string(BuildPath("ZV_SOURCE_DIR")) + "/testdata/" + relative;
}

const char* BuildPath(const char* name) {
  for (const BuildPathEntry* entry = kBuildPaths; entry->name != nullptr; ++entry) {
    if (std::strcmp(entry->name, name) == 0) return entry->path;
  }
  std::fprintf(stderr, "no build path named %s (see zv_test_paths in cmake/zv.cmake)\n", name);
  std::abort();
}

}  // namespace testdata
