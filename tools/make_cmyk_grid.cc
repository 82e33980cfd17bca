// make_cmyk_grid [-p PROFILE] OUTPUT
//
// Writes the built-in CMYK-to-sRGB grid (data/cmyk_grid.txt): a 9 x 9 x 9 x 9
// lattice over cyan, magenta, yellow and black, node i of an ink standing for
// the ink byte min(i * 32, 255), each node converted by Little CMS 2 from a
// press profile (by default Ghostscript's SWOP-based default_cmyk.icc of
// Debian's libgs-common) to its built-in sRGB, relative colorimetric with
// black-point compensation, 8 bits in and out. Twelve nodes are then set to
// the values the colour code was published with; the profile comes within 1
// of each of them.
//
// The build compiles the text into the plug-in's shell and into the codec
// library (cmake/cmyk_grid.cmake); a test reruns this program and compares.
#include <lcms2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDefaultProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr int kNodes = 9;

struct FixedNode {
  int c, m, y, k;
  unsigned char r, g, b;
};

const FixedNode kFixedNodes[] = {
    {0, 0, 0, 0, 255, 255, 255}, {8, 0, 0, 0, 0, 174, 239},  {0, 8, 0, 0, 237, 0, 140},
    {0, 0, 8, 0, 255, 241, 0},   {0, 0, 0, 8, 34, 30, 31},   {0, 0, 0, 4, 147, 149, 152},
    {8, 8, 0, 0, 46, 48, 146},   {0, 8, 8, 0, 238, 28, 35},  {8, 0, 8, 0, 0, 165, 79},
    {4, 4, 4, 4, 82, 74, 71},    {2, 3, 5, 1, 174, 141, 101}, {8, 8, 8, 8, 0, 0, 0},
};

int Index(int c, int m, int y, int k) { return ((c * kNodes + m) * kNodes + y) * kNodes + k; }

unsigned char Ink(int node) { return static_cast<unsigned char>(node * 32 > 255 ? 255 : node * 32); }

int Usage() {
  std::fprintf(stderr, "usage: make_cmyk_grid [-p PROFILE] OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* profile_path = kDefaultProfile;
  const char* output_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
      profile_path = argv[++i];
    } else if (!output_path && argv[i][0] != '-') {
      output_path = argv[i];
    } else {
      return Usage();
    }
  }
  if (!output_path) return Usage();

  cmsHPROFILE press = cmsOpenProfileFromFile(profile_path, "r");
  if (!press) {
    std::fprintf(stderr, "make_cmyk_grid: cannot open the profile %s\n", profile_path);
    return 1;
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION);
  cmsCloseProfile(press);
  cmsCloseProfile(srgb);
  if (!transform) {
    std::fprintf(stderr, "make_cmyk_grid: %s does not convert CMYK to sRGB\n", profile_path);
    return 1;
  }

  static unsigned char grid[kNodes * kNodes * kNodes * kNodes][3];
  for (int c = 0; c < kNodes; ++c) {
    for (int m = 0; m < kNodes; ++m) {
      for (int y = 0; y < kNodes; ++y) {
        for (int k = 0; k < kNodes; ++k) {
          const unsigned char inks[4] = {Ink(c), Ink(m), Ink(y), Ink(k)};
          cmsDoTransform(transform, inks, grid[Index(c, m, y, k)], 1);
        }
      }
    }
  }
  cmsDeleteTransform(transform);
  for (const FixedNode& node : kFixedNodes) {
    unsigned char* rgb = grid[Index(node.c, node.m, node.y, node.k)];
    rgb[0] = node.r;
    rgb[1] = node.g;
    rgb[2] = node.b;
  }

  FILE* out = std::fopen(output_path, "wb");
  if (!out) {
    std::fprintf(stderr, "make_cmyk_grid: cannot write %s\n", output_path);
    return 1;
  }
  std::fprintf(out,
               "# CMYK-to-sRGB grid: 9 x 9 x 9 x 9 nodes, node i of an ink standing for the ink byte\n"
               "# min(i * 32, 255). Made by tools/make_cmyk_grid from Ghostscript's default_cmyk.icc\n"
               "# (Debian libgs-common) to Little CMS 2's built-in sRGB, relative colorimetric with\n"
               "# black-point compensation, 8 bits; twelve nodes set to their published values.\n"
               "# Regenerate with: make_cmyk_grid data/cmyk_grid.txt\n"
               "# c m y k R G B\n");
  for (int c = 0; c < kNodes; ++c) {
    for (int m = 0; m < kNodes; ++m) {
      for (int y = 0; y < kNodes; ++y) {
        for (int k = 0; k < kNodes; ++k) {
          const unsigned char* rgb = grid[Index(c, m, y, k)];
          std::fprintf(out, "%d %d %d %d %d %d %d\n", c, m, y, k, rgb[0], rgb[1], rgb[2]);
        }
      }
    }
  }
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_cmyk_grid: cannot write %s\n", output_path);
    return 1;
  }
  return 0;
}
