// What every test source is compiled with first: GoogleTest, GoogleMock and
// the standard headers the tests use, precompiled once per build tree where
// the compiler's precompiled headers can be shared by the compiler cache.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testdata/build_paths.h"
