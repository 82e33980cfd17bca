// The image editor's edits as the page's history holds them: write-backs of
// one image after another, the host's undo and redo under an open editor,
// leaving with unsaved changes, and what the person types, pastes and
// selects on the way. The real plug-in runs in the simulated host, driven by
// script actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/bitmap_formats.h"
#include "hostsim/page_images.h"
#include "hostsim/ribbon.h"
#include "hostsim/ui_model.h"
#include "pagewright/image/tests/image_page_fixture.h"
#include "roam/roam.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::json;
using testing::kPictureHeight;
using testing::kPictureWidth;
using testing::Picture;
using testing::PictureColour;

using ImageEditHistoryTest = testing::ImagePageTest;

constexpr char kOpposite[] = "gallery Image_Filter_Filter 8";
constexpr char16_t kSavePrompt[] = u"The image has been modified. Do you want to save it?";

// Each write-back gives the object a new image; undo and redo reach the one
// it holds then, through a move of the object between the edits too.
TEST_F(ImageEditHistoryTest, UndoingEveryStepAfterSeveralWriteBacksGivesTheOriginal) {
  Load();
  Open();
  Run(std::string(kOpposite) + "\nribbon Image_Close_Apply");
  const Picture first = PagePicture();
  ASSERT_EQ(Differing(first, original_), size_t{kPictureWidth * kPictureHeight});
  Run("drag 150 150 160 170");  // the select tool moves the object
  Open();
  Run("ribbon Image_Images_FlipHori\nribbon Image_Close_Apply");
  const Picture second = PagePicture();
  ASSERT_NE(second, first);
  ASSERT_EQ(UndoList().size(), 3u);
  EXPECT_EQ(UndoList().front(), "Edit Image");
  EXPECT_EQ(UndoList().back(), "Edit Image");
  Run("undo");
  EXPECT_EQ(PagePicture(), first);
  Run("undo 2");
  EXPECT_EQ(PagePicture(), original_);
  Run("redo");
  EXPECT_EQ(PagePicture(), first);
  Run("redo 2");
  EXPECT_EQ(PagePicture(), second);
  Run("undo 3");
  EXPECT_EQ(PagePicture(), original_);
}

// Pages whose image is not the editor's own 24-bit form: a 1-bit fax-coded
// image, an 8-bit grey one under a turned matrix on the third (turned) page,
// and an 8-bit palette image with a soft mask.
constexpr char kFaxPage[] = R"({"pages": [{"width": 400, "height": 420, "objects": [{"type": "image", "format": 1,
  "pixels": [[1,0,1,0,1,1,0,0],[0,1,0,1,0,0,1,1],[1,1,0,0,1,0,1,0]],
  "matrix": [80, 0, 0, 30, 30, 200], "filter": "CCITTFaxDecode"}]}]})";
constexpr char kGreyPages[] = R"({"pages": [{"width": 420, "height": 560, "objects": [], "rotation": 90},
  {"width": 360, "height": 420, "objects": [], "rotation": 270},
  {"width": 400, "height": 420, "rotation": 180, "objects": [{"type": "image", "format": 8, "pixels": [
  [0,25,50,75,100,125,150,175,200,225],[3,28,53,78,103,128,153,178,203,228],
  [6,31,56,81,106,131,156,181,206,231],[9,34,59,84,109,134,159,184,209,234],
  [12,37,62,87,112,137,162,187,212,237],[15,40,65,90,115,140,165,190,215,240],
  [18,43,68,93,118,143,168,193,218,243],[21,46,71,96,121,146,171,196,221,246],
  [24,49,74,99,124,149,174,199,224,249],[27,52,77,102,127,152,177,202,227,252]],
  "matrix": [65.7785, -23.9414, 23.9414, 65.7785, 200.0, 150.0]}]}]})";
constexpr char kPalettePage[] = R"({"pages": [{"width": 400, "height": 420, "objects": [{"type": "image", "format": 8,
  "pixels": [[0,1,2,3,3,2,1,0],[1,1,0,0,2,2,3,3],[3,0,3,0,1,2,1,2]],
  "palette": [4278190335, 4278255360, 4294901760, 4286611584],
  "mask": [[255,255,128,0,255,255,255,40],[255,0,255,255,255,90,255,255],[255,255,255,255,0,255,255,255]],
  "matrix": [80, 0, 0, 30, 30, 200]}]}]})";

struct WriteBackCase {
  const char* name;
  const char* document;
  size_t page;
  const char* script;
};

// Undoing every step after write-backs (Apply, or the host's save, which
// asks and writes back) gives the object's own image back exactly: format,
// palette, mask, filter and pixels, not the editor's 24-bit copy of it; the
// redos give each picture written.
TEST_F(ImageEditHistoryTest, UndoingTheWriteBacksGivesTheObjectsOwnImage) {
  const WriteBackCase cases[] = {
      {"fax image, flip, save", kFaxPage, 0,
       "tool Pagewright_SelectTool\ndblclick 117 218\n"
       "ribbon \"Ribbon_Category_Image/Ribbon_Panel_Image_Images/Image_Images_FlipVert\"\nsave"},
      {"grey image, three flips, apply", kGreyPages, 2,
       "tool Pagewright_SelectTool\ndblclick 150 1012\n"
       "ribbon \"Ribbon_Category_Image/Ribbon_Panel_Image_Images/Image_Images_FlipHori\"\n"
       "ribbon \"Ribbon_Category_Image/Ribbon_Panel_Image_Images/Image_Images_FlipHori\"\n"
       "ribbon \"Ribbon_Category_Image/Ribbon_Panel_Image_Images/Image_Images_FlipHori\"\n"
       "ribbon \"Ribbon_Category_Image/Ribbon_Panel_Image_Close/Image_Close_Apply\""},
      {"palette image with a mask, apply, flip, save, undo, apply", kPalettePage, 0,
       "tool Pagewright_SelectTool\ndblclick 117 218\nribbon Image_Images_FlipVert\nribbon Image_Close_Apply\n"
       "dblclick 117 218\nribbon Image_Images_FlipHori\nanswer yes\nsave\nundo\ntool Pagewright_SelectTool\n"
       "dblclick 117 218\ngallery Image_Filter_Filter 8\nribbon Image_Close_Apply"},
  };
  for (const WriteBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.document);
    const json loaded = Objects(c.page);
    Run(c.script);
    Run("answer yes\ntool Pagewright_SelectTool");
    ASSERT_NE(Objects(c.page), loaded);
    std::vector<json> seen{Objects(c.page)};
    while (document_->undo.CanUndo()) {
      Run("undo");
      seen.push_back(Objects(c.page));
    }
    EXPECT_EQ(Objects(c.page), loaded);
    for (size_t i = seen.size() - 1; i-- > 0;) {
      Run("redo");
      EXPECT_EQ(Objects(c.page), seen[i]) << "redo " << seen.size() - 1 - i;
    }
    Run("undo " + std::to_string(seen.size() - 1));
    EXPECT_EQ(Objects(c.page), loaded);
    EXPECT_THAT(host_->errors(), IsEmpty());
  }
}

// A host that gives no copy of the object still has the step undone to the
// picture the edit found.
TEST_F(ImageEditHistoryTest, WithoutACopyOfTheObjectUndoGivesThePictureBack) {
  Start(kFaxPage);
  const Picture loaded = PagePicture();
  Run("tool Pagewright_SelectTool\ndblclick 117 218\nribbon Image_Images_FlipVert");
  host_->clones_to_refuse = 1;
  Run("ribbon Image_Close_Apply\ntool Pagewright_SelectTool");
  ASSERT_NE(PagePicture(), loaded);
  Run("undo");
  EXPECT_EQ(PagePicture(), loaded);
  EXPECT_THAT(host_->errors(), IsEmpty());
}

// A flip turns the soft mask with the pixels, and its undo turns both back:
// a later change written back keeps the mask where the picture has it.
TEST_F(ImageEditHistoryTest, UndoingAFlipGivesTheSoftMaskBackToo) {
  Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [[1, 2, 3, 4], [5, 6, 7, 8]],
       "mask": [[0, 60, 120, 180], [10, 70, 130, 190]], "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
  Run("tool Pagewright_SelectTool\ndblclick 150 150\nribbon Image_Images_FlipHori\nundo\n"
      "ribbon Image_Images_FlipVert\nribbon Image_Close_Apply");
  const auto& image = *std::get<hostsim::ImageData>(Object(0).data).image;
  ASSERT_TRUE(image.mask.has_value());
  const int64_t pitch = hostsim::BitmapPitch(image.mask->format, image.mask->width);
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < image.mask->height; ++y) {
    rows.emplace_back(image.mask->pixels.begin() + pitch * y, image.mask->pixels.begin() + pitch * y + 4);
  }
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{10, 70, 130, 190}, {0, 60, 120, 180}}));
  EXPECT_THAT(host_->errors(), IsEmpty());
}

// A page step undone or redone under the open editor ends the edit first:
// the editor never writes an older picture back over the undone state.
TEST_F(ImageEditHistoryTest, TheHostsUndoUnderTheOpenEditorEndsTheEditBeforeTheStepRuns) {
  Load();
  Open();
  Run(std::string(kOpposite) + "\nribbon Image_Close_Apply");
  // Nothing changed in the editor: it ends without asking.
  Open();
  Run("undo");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(PagePicture(), original_);
  // The next edit starts from the undone state.
  Open();
  Run("ribbon Image_Tools_Brush16\ndown " + At(5, 5) + "\nup " + At(5, 5) + "\nribbon Image_Close_Apply");
  const Picture dabbed = PagePicture();
  EXPECT_GT(Differing(dabbed, original_), 0u);
  EXPECT_LT(Differing(dabbed, original_), 200u);
  Run("undo");
  EXPECT_EQ(PagePicture(), original_);

  // The editor's own change is undone in the editor first, then the page
  // step under it, which ends the edit.
  Run("redo");
  Open();
  Run("ribbon Image_Images_FlipVert\nundo");
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");
  EXPECT_EQ(PagePicture(), dabbed);
  Run("undo");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_EQ(PagePicture(), original_);
  // A redo under the editor ends it alike.
  Open();
  Run("redo");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_EQ(PagePicture(), dabbed);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
}

// Another tool picked with unsaved changes asks as saving does; Close stays
// the discard it says it is.
TEST_F(ImageEditHistoryTest, LeavingWithUnsavedChangesAsksAndCloseDiscards) {
  struct Case {
    const char* leave;
    const char* answer;
    bool asked;
    bool written;
  } cases[] = {
      {"tool Pagewright_TextTool", "yes", true, true},
      {"tool Pagewright_SelectTool", "yes", true, true},
      {"tool Pagewright_SelectTool", "no", true, false},
      {"ribbon Image_Close_Close", "yes", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leave) + " " + c.answer);
    Load();
    Open();
    Run(kOpposite);
    Run(std::string("answer ") + c.answer + "\n" + c.leave);
    EXPECT_NE(ActiveTool(), "Pagewright_ImageTool");
    EXPECT_EQ(Boxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(Boxes()[0].text, kSavePrompt);
    }
    EXPECT_EQ(Differing(PagePicture(), original_), c.written ? size_t{kPictureWidth * kPictureHeight} : 0u);
    EXPECT_EQ(UndoList(), c.written ? std::vector<std::string>{"Edit Image"} : std::vector<std::string>{});
    Run("answer yes\nclose");  // the question, if any, was asked once
    EXPECT_EQ(Boxes().size(), c.asked ? 1u : 0u);
  }
  // Closing the document asks too.
  Load();
  Open();
  Run(std::string(kOpposite) + "\nanswer no\nclose");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, kSavePrompt);
}

// The editor's own steps undo and redo one by one while it is open and leave
// the host's list with it: an edit costs the history one step.
TEST_F(ImageEditHistoryTest, TheEditorsStepsLeaveTheHistoryWithTheEdit) {
  Load();
  Run("tool Pagewright_SelectTool\ndrag 150 150 160 160");
  ASSERT_EQ(UndoList().size(), 1u);
  const std::string move = UndoList()[0];
  Open();
  Run("ribbon Image_Tools_Brush16");
  std::string dabs;
  // Each dab paints a pixel that is not yet black, so each is a step.
  for (int i = 1; i <= 110; ++i) dabs += "down " + At(i % kPictureWidth, i % kPictureHeight) + "\nup " + At(i % kPictureWidth, i % kPictureHeight) + "\n";
  Run(dabs);
  ASSERT_EQ(UndoList().size(), 111u);
  Run(std::string(kOpposite) + "\nundo\nundo\nredo");
  EXPECT_EQ(UndoList().back(), "(Filter Opposite)");
  EXPECT_EQ(UndoList()[UndoList().size() - 2], "Brush");
  Run("ribbon Image_Close_Apply");
  EXPECT_THAT(UndoList(), ElementsAre(move, "Edit Image"));
  Run("undo 2");
  EXPECT_EQ(PagePicture(), original_);
}

// The size fields keep what is typed; a value outside the range is held to
// it when taken.
TEST_F(ImageEditHistoryTest, TheNewImageSizeFieldsTakeWhatIsTyped) {
  struct Case {
    std::string typing;
    int width;
  } cases[] = {
      {"dlg key 6801 End\ndlg key 6801 Backspace\ndlg key 6801 Backspace\ndlg key 6801 Backspace\n"
       "dlg key 6801 3\ndlg key 6801 0\ndlg key 6801 0",
       300},
      {"dlg type 6801 05", 5},
      {"dlg type 6801 .5", 1},
      {"dlg type 6801 -5", 1},
      {"dlg type 6801 480001", 480000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typing);
    Load();
    // Too large to edit: only the size the dialog took is asked of it.
    Run("ribbon Edit_Insert_Images_NewImage\n" + c.typing + "\ndlg type 6802 2\ndlg ok");
    const hostsim::DialogRecord* dialog = nullptr;
    for (const hostsim::DialogRecord& d : host_->dialog_log().records()) {
      if (d.template_id == 6800) dialog = &d;
    }
    ASSERT_NE(dialog, nullptr);
    std::u16string shown;
    for (const hostsim::DialogControlRecord& control : dialog->controls) {
      if (control.id == 6801) shown = control.text;
    }
    if (c.width == 480000) {
      // Held at OK, and shown so.
      EXPECT_EQ(shown, u"480000.000000");
      continue;
    }
    if (c.width == 300) {
      EXPECT_EQ(shown, u"300");
    }
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Objects()[1]["width"], c.width);
    EXPECT_EQ(Objects()[1]["height"], 2);
  }
}

// Undoing a paste gives the picture as before it, wherever its block was
// dragged since.
TEST_F(ImageEditHistoryTest, UndoingAPasteWhoseBlockWasDraggedGivesThePictureBack) {
  Load(120, 90, PictureColour);
  Open();
  Run("ribbon Image_Tools_Select\ndrag " + At(0, 0) + " " + At(40, 30) +
      "\nribbon Image_Clipboard_Copy\nribbon Image_Clipboard_Paste");
  ASSERT_EQ(UndoList().back(), "Paste");
  Run("drag " + At(60, 45) + " " + At(0, 45));
  Run("ribbon Image_Clipboard_Paste\nundo");  // a second paste dropped the first block
  Run("undo\nribbon Image_Close_Apply");
  EXPECT_EQ(Differing(PagePicture(), original_), 0u);
}

// A picture replaced by a file of the very pixels it holds asks to be
// saved, but writing it back would change nothing: Apply records no step,
// and the page step the person took back stays there to redo.
TEST_F(ImageEditHistoryTest, WritingBackThePixelsThePageHoldsRecordsNothing) {
  Load();
  Open();
  const std::string original = ::testing::TempDir() + "original_pixels.bmp";
  const std::string other = ::testing::TempDir() + "flipped_pixels.bmp";
  Run("filedialog " + original + "\nribbon Image_Clipboard_Save\nribbon Image_Images_FlipVert\nfiledialog " + other +
      "\nribbon Image_Clipboard_Save\nribbon Image_Close_Apply");
  const Picture flipped = PagePicture();
  ASSERT_THAT(UndoList(), ElementsAre("Edit Image"));
  Run("undo");
  ASSERT_EQ(PagePicture(), original_);
  // Other pixels, then those the page holds: written back, they change
  // nothing, and the redo stays.
  Open();
  Run("filedialog " + other + "\nanswer yes\nribbon Image_Images_Replace\nfiledialog " + original +
      "\nanswer yes\nribbon Image_Images_Replace");
  ASSERT_EQ(EditorView()->IsModified(), 1);
  Run("ribbon Image_Close_Apply");
  std::remove(original.c_str());
  std::remove(other.c_str());
  EXPECT_EQ(PagePicture(), original_);
  EXPECT_THAT(UndoList(), ElementsAre("(Edit Image)"));
  Run("redo");
  EXPECT_EQ(PagePicture(), flipped);
}

TEST_F(ImageEditHistoryTest, ReplacingWithThePixelsShownChangesNothingAndKeepsTheRedo) {
  Load();
  Open();
  Run("ribbon Image_Images_FlipHori\nundo");
  const std::string path = ::testing::TempDir() + "same_pixels.bmp";
  Run("filedialog " + path + "\nribbon Image_Clipboard_Save\nfiledialog " + path +
      "\nanswer yes\nribbon Image_Images_Replace");
  std::remove(path.c_str());
  Run("redo\nribbon Image_Close_Apply");
  EXPECT_NE(PagePicture(), original_);
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
}

// The wand selects a region one pixel wide or high, or a single pixel.
TEST_F(ImageEditHistoryTest, TheMagicWandSelectsOnePixelWideRegions) {
  struct Case {
    const char* shape;
    bool (*red)(int x, int y);
    int x, y;
    size_t pixels;
  } cases[] = {
      {"column", [](int x, int) { return x == 20; }, 20, 7, kPictureHeight},
      {"row", [](int, int y) { return y == 11; }, 3, 11, kPictureWidth},
      {"pixel", [](int x, int y) { return x == 9 && y == 4; }, 9, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Load(kPictureWidth, kPictureHeight, [&](int x, int y) { return c.red(x, y) ? 0xFF0000u : 0x0000FFu; });
    Open();
    Run("ribbon Image_Tools_Magic\ndown " + At(c.x, c.y) + "\nup " + At(c.x, c.y) + "\n" + kOpposite);
    Run("ribbon Image_Close_Apply");
    const Picture now = PagePicture();
    EXPECT_EQ(Differing(now, original_), c.pixels);
    EXPECT_EQ(now[static_cast<size_t>(c.y * kPictureWidth + c.x)], 0x00FFFFu);
    // Cut Out finds the selection.
    Open();
    Run("ribbon Image_Tools_Magic\ndown " + At(c.x, c.y) + "\nup " + At(c.x, c.y) + "\nribbon Image_Tools_Slice");
    EXPECT_TRUE(Boxes().empty());
    Run("ribbon Image_Close_Close");
  }
}

// Writes a 2 x 1 RGB PNG with the given chunks before its image data.
std::string WritePng(const std::string& name, const std::string& chunks) {
  const std::string path = ::testing::TempDir() + name;
  const std::string script =
      "import struct,sys,zlib\n"
      "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
      "extra=b''\n"
      "for t,v in [" + chunks + "]: extra+=chunk(t,v)\n"
      "raw=b'\\x00'+bytes([200,40,120, 10,250,0])\n"
      "png=b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',2,1,8,2,0,0,0))+extra+"
      "chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b'')\n"
      "open(sys.argv[1],'wb').write(png)\n";
  const std::string script_path = path + ".py";
  if (FILE* f = std::fopen(script_path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const int status = std::system(("/usr/bin/python3 '" + script_path + "' '" + path + "'").c_str());
  std::remove(script_path.c_str());
  return status == 0 ? path : std::string();
}

// A PNG file comes in with its stored pixels, whatever gamma it names.
TEST_F(ImageEditHistoryTest, APngFileComesInWithItsStoredPixels) {
  struct Case {
    const char* name;
    const char* chunks;
  } cases[] = {
      {"plain.png", ""},
      {"gamma-045.png", "(b'gAMA',struct.pack('>I',45455))"},
      {"gamma-050.png", "(b'gAMA',struct.pack('>I',50000))"},
      {"gamma-100.png", "(b'gAMA',struct.pack('>I',100000))"},
      {"srgb.png", "(b'sRGB',b'\\x00'),(b'gAMA',struct.pack('>I',45455))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WritePng(c.name, c.chunks);
    ASSERT_FALSE(path.empty());
    Load();
    Run("filedialog " + path + "\nribbon Edit_Insert_Images_FromFile");
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_THAT(PagePicture(1), ElementsAre(0xC82878u, 0x0AFA00u));
    std::remove(path.c_str());
  }
}

// Random sessions of a person's actions in and around the editor, played by
// the random-session driver (roam) over the picture: tools, strokes,
// selections, filters, flips, cut out, copy and paste, undo and redo inside
// and outside the editor with either answer to its question, Apply, Close,
// tool changes, moves and reopening, so that one image is written back many
// times. Whatever came of them, undoing every step gives the original image
// exactly and each redo the image its undo started from, with no fault of
// the host's; a failure is shrunk to a script.
class ImageRandomSessionTest : public ImageEditHistoryTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ImageRandomSessionTest, UndoingEveryStepGivesTheOriginalAndRedoingThemTheLast) {
  const json page = json::parse(PictureFile(kPictureWidth, kPictureHeight, PictureColour));
  roam::Checks checks;
  EXPECT_EQ(roam::PlayOrExplain(PAGEWRIGHT_PLUGIN, page, "image", GetParam(), 160, checks), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImageRandomSessionTest, ::testing::Range(1u, 17u));

}  // namespace
}  // namespace pagewright
