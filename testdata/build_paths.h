// Paths of the checkout and the build tree that test programs use: the
// plug-in, the programs they start, scripts of the checkout. CMake names them
// (zv_test_paths in cmake/zv.cmake) and compiles them once, into the test data
// library; in a test source each NAME is a macro for ZV_BUILD_PATH(NAME). A
// path compiled into the test sources themselves would make their objects
// differ from clone to clone and miss the compiler cache in every other folder.
#pragma once

namespace testdata {

struct BuildPathEntry {
  const char* name;
  const char* path;
};

// The table, ended by a null name (generated into the build tree).
extern const BuildPathEntry kBuildPaths[];

// The path named NAME; a name CMake did not give stops the program.
const char* BuildPath(const char* name);

}  // namespace testdata

#define ZV_BUILD_PATH(name) ::testdata::BuildPath(#name)
