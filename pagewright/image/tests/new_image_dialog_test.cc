// "Add New Image" driven as a person would, over the simulated host.
#include "pagewright/image/new_image_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pagewright/image/tests/image_fixture.h"
#include "platform/common_dialogs.h"
#include "platform/dialogs.h"

namespace pagewright {
namespace {

using platform::Dialog;

// Plays the person: one gesture each time the dialog waits.
class Person : public platform::DialogHost {
 public:
  // Replaces any earlier list and rewinds to its first gesture, so one Person can drive several
  // dialogs in turn within a test.
  void Play(std::vector<std::function<void(Dialog&)>> list) {
    gestures = std::move(list);
    next_ = 0;
  }
  // Each call plays exactly one gesture and reports true; once every gesture has been played it
  // reports false without touching the dialog.
  bool FeedModal(Dialog& dialog) override {
    if (next_ >= gestures.size()) return false;
    gestures[next_++](dialog);
    return true;
  }

 private:
  // Gestures in the order they are played; next_ indexes the one still to come.
  std::vector<std::function<void(Dialog&)>> gestures;
  size_t next_ = 0;
};

class NewImageDialogTest : public testing::ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Installs the person so that every modal wait of the dialog is fed from its gestures, and
    // clears queued colour answers and recorded colour requests so none carry over from another
    // test.
    platform::SetDialogHost(&person_);
    platform::CommonDialogs::System().Reset();
  }
  void TearDown() override {
    // Undoes SetUp and also drops the message box handler the compress test installs, so no lambda
    // capturing that test's locals outlives it.
    platform::SetDialogHost(nullptr);
    platform::SetMessageBoxHandler(nullptr);
    platform::CommonDialogs::System().Reset();
    ImageTest::TearDown();
  }
  // Runs the dialog through the gestures, then OK.
  intptr_t Run(std::vector<std::function<void(Dialog&)>> gestures, bool ok = true) {
    // The closing press is always appended last, so the dialog ends after the caller's gestures
    // whatever they did.
    gestures.push_back([ok](Dialog& d) { ok ? d.PressOk() : d.PressCancel(); });
    person_.Play(std::move(gestures));
    return dialog_.DoModal();
  }
  static std::function<void(Dialog&)> Type(int32_t id, std::u16string text) {
    return [id, text](Dialog& d) {
      // Selecting the whole current text first makes the typed text replace the field rather than
      // insert into it.
      d.Find(id)->SetSelection(0, d.Find(id)->text().size());
      ASSERT_TRUE(d.TypeText(id, text));
    };
  }
  static std::function<void(Dialog&)> Pick(int32_t list, const std::u16string& item) {
    return [list, item](Dialog& d) {
      // If no item has the given text nothing is selected and nothing fails; if several match,
      // each is selected in turn and the last one wins.
      const auto& items = d.Find(list)->items();
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].text == item) {
          ASSERT_TRUE(d.SelectItem(list, static_cast<int32_t>(i)));
        }
      }
    };
  }
  // The resolution is a range edit: typed, then entered with Enter.
  static std::function<void(Dialog&)> EnterResolution(std::u16string text) {
    return [text](Dialog& d) {
      d.Find(kNewImageResolution)->SetSelection(0, d.Find(kNewImageResolution)->text().size());
      // Typing alone does not commit a range edit; the Return key below enters the value.
      ASSERT_TRUE(d.TypeText(kNewImageResolution, text));
      ASSERT_TRUE(d.PressKey(kNewImageResolution, platform::VirtualKey::Return, 0));
    };
  }
  // What a field shows: its first line.
  static std::function<void(Dialog&)> Expect(int32_t id, std::u16string text) {
    return [id, text](Dialog& d) {
      const std::u16string& all = d.Find(id)->text();
      // When the text has no '\r', find returns npos and substr keeps the whole text; the streamed
      // id names the failing field.
      EXPECT_EQ(all.substr(0, all.find(u'\r')), text) << id;
    };
  }

  Person person_;
  // Constructed fresh for each test by the fixture; its results are read after Run returns.
  CIE_AddNewImageDlg dialog_;
};

TEST_F(NewImageDialogTest, OpensAtThreeHundredPixelsAndNinetySixDpi) {
  ASSERT_EQ(Run({Expect(kNewImageWidth, u"300"), Expect(kNewImageHeight, u"300"), Expect(kNewImageResolution, u"96"),
                 [](Dialog& d) {
                   const auto& units = d.Find(kNewImageWidthUnit)->items();
                   ASSERT_EQ(units.size(), 5u);
                   EXPECT_EQ(units[0].text, u"cm");
                   EXPECT_EQ(units[0].data, kUnitCentimetres);
                   // The selected index is cast because selected() is signed; the pixels entry
                   // must be the one chosen on opening.
                   EXPECT_EQ(units[static_cast<size_t>(d.Find(kNewImageWidthUnit)->selected())].text, u"pixels");
                   EXPECT_EQ(d.caption(), u"Add New Image");
                 }}),
            platform::kIdOk);
  EXPECT_EQ(dialog_.accepted, 1);
  EXPECT_EQ(dialog_.GetPixelWidth(), 300);
  EXPECT_EQ(dialog_.GetPixelHeight(), 300);
  // A new image is white and uncompressed unless the person changes it.
  EXPECT_EQ(dialog_.fill_colour, 0xFFFFFFu);
  EXPECT_EQ(dialog_.compress, 0);
}

TEST_F(NewImageDialogTest, SizesAreHeldToTheRangeAtOkNotWhileTyped) {
  // Left as typed while typing; at OK 500000 pixels is taken as the largest
  // side and 0 as 1.
  ASSERT_EQ(Run({Type(kNewImageWidth, u"500000"), Expect(kNewImageWidth, u"500000"), Type(kNewImageHeight, u"0"),
                 Expect(kNewImageHeight, u"0")}),
            platform::kIdOk);
  // 500000 is brought down to the 480000 pixel limit and 0 up to 1, while the fields kept the
  // typed text until OK.
  EXPECT_EQ(dialog_.GetPixelWidth(), 480000);
  EXPECT_EQ(dialog_.GetPixelHeight(), 1);

  // A resolution raised after the size: held to 480000 pixels at OK.
  CIE_AddNewImageDlg again;
  // Reuses person_; Play rewinds it, so this second dialog starts from its own first gesture.
  person_.Play({Type(kNewImageWidth, u"480000"), EnterResolution(u"1000"), [](Dialog& d) { d.PressOk(); }});
  ASSERT_EQ(again.DoModal(), platform::kIdOk);
  EXPECT_EQ(again.resolution, 1000);
  EXPECT_EQ(again.GetPixelWidth(), 480000);
  // The stored width times the resolution must stay within the pixel limit, not only the reported
  // pixel width.
  EXPECT_LE(again.width * again.resolution, 480000.0);
}

TEST_F(NewImageDialogTest, PixelSizeFollowsALaterResolutionAndItsClamp) {
  ASSERT_EQ(Run({EnterResolution(u"300")}), platform::kIdOk);
  // 300 pixels at 96 dpi is 3.125 inches; at 300 dpi that is 937.5 pixels, rounded to 938.
  EXPECT_EQ(dialog_.GetPixelWidth(), 938);  // 300 pixels at 96, then 300 dpi
  // The field holds its range (1 to 1000, saturating); OK holds whatever
  // the resolution became to 1..2400.
  struct Case {
    std::u16string typed;
    int32_t forced;  // set behind the field before OK; 0 for none
    int32_t resolution;
  } const cases[] = {{u"99999999999999999999", 0, 1000}, {u"0", 0, 1}, {u"96", 2500, 2400}, {u"96", -3, 1}};
  for (const Case& c : cases) {
    CIE_AddNewImageDlg dialog;
    // Captures c and the local dialog by reference; both outlive DoModal, which plays the
    // gestures.
    person_.Play({EnterResolution(c.typed), [&](Dialog& d) {
                    if (c.forced != 0) dialog.resolution = c.forced;
                    d.PressOk();
                  }});
    ASSERT_EQ(dialog.DoModal(), platform::kIdOk);
    EXPECT_EQ(dialog.resolution, c.resolution) << c.forced;
  }
}

TEST_F(NewImageDialogTest, UnitsConvertThroughInches) {
  // Every step goes through inches: 300 px / 96 = 3.125 in; 3.125 × 25.4 = 79.375 mm; 3.125 × 72 =
  // 225 points; 72 points = 1 in = 2.54 cm, which is 96 pixels.
  ASSERT_EQ(Run({Pick(kNewImageWidthUnit, u"inches"), Expect(kNewImageWidth, u"3.125000"),
                 Pick(kNewImageWidthUnit, u"mm"), Expect(kNewImageWidth, u"79.375000"),
                 Pick(kNewImageHeightUnit, u"points"), Expect(kNewImageHeight, u"225.000000"),
                 Type(kNewImageHeight, u"72"), Pick(kNewImageHeightUnit, u"cm"), Expect(kNewImageHeight, u"2.540000")}),
            platform::kIdOk);
  EXPECT_EQ(dialog_.GetPixelHeight(), 96);
  EXPECT_DOUBLE_EQ(dialog_.ConvertUnits(2.54, kUnitCentimetres, kUnitPixels), 96);
  // Converting a unit to itself returns the value unchanged.
  EXPECT_DOUBLE_EQ(dialog_.ConvertUnits(7, kUnitPoints, kUnitPoints), 7);
}

TEST_F(NewImageDialogTest, PerCentimetreLanguagesStartAtThirtyEight) {
  host_.dialog_log().settings().ui_language = 49014;
  // With this language the field shows pixels per centimetre: 96 / 2.54 ≈ 37.8 shows as 38, and
  // entering 38 is taken back as 38 × 2.54 = 96.52, stored as 97.
  ASSERT_EQ(Run({Expect(kNewImageResolution, u"38"), EnterResolution(u"38")}), platform::kIdOk);
  EXPECT_EQ(dialog_.resolution, 97);
}

TEST_F(NewImageDialogTest, SizesShowAndReadTheUsersDecimalComma) {
  host_.dialog_log().settings().ui_language = 49016;
  // The decimal comma is used both ways: 3,125000 is shown and 2,5 inches is read as 2.5, giving
  // 2.5 × 96 = 240 pixels.
  ASSERT_EQ(Run({Pick(kNewImageWidthUnit, u"inches"), Expect(kNewImageWidth, u"3,125000"), Type(kNewImageWidth, u"2,5")}),
            platform::kIdOk);
  EXPECT_EQ(dialog_.GetPixelWidth(), 240);
}

TEST_F(NewImageDialogTest, CompressAsksInTheDialogsOwnBoxAndTheFillColourComesFromTheColourDialog) {
  std::vector<std::u16string> asked;
  // Answers are consumed front first, one per message box: the first check is undone by answer 2,
  // the second kept by answer 1.
  std::vector<int32_t> answers = {2, 1};
  platform::SetMessageBoxHandler([&](platform::WindowHandle, const std::u16string& text, const std::u16string& caption,
                                     uint32_t type) {
    asked.push_back(caption + u": " + text);
    EXPECT_EQ(type, 1u);
    const int32_t answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  // One queued answer: the colour dialog is accepted with 0x0000FF when the fill colour button is
  // clicked.
  platform::CommonDialogs::System().QueueColourAnswer({true, 0x0000FF});
  ASSERT_EQ(Run({[](Dialog& d) { ASSERT_TRUE(d.SetCheck(kNewImageCompress, true)); },
                 [](Dialog& d) { EXPECT_FALSE(d.Find(kNewImageCompress)->checked()); },
                 [](Dialog& d) { ASSERT_TRUE(d.SetCheck(kNewImageCompress, true)); },
                 [](Dialog& d) { ASSERT_TRUE(d.Click(kNewImageFillColour)); }}),
            platform::kIdOk);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].substr(0, 9), u"Warning: ");
  EXPECT_EQ(dialog_.compress, 1);
  EXPECT_EQ(dialog_.fill_colour, 0x0000FFu);
  ASSERT_EQ(platform::CommonDialogs::System().colour_requests().size(), 1u);
  // The colour dialog is opened with the current fill colour, white, as its starting value.
  EXPECT_EQ(platform::CommonDialogs::System().colour_requests()[0], 0xFFFFFFu);
}

TEST_F(NewImageDialogTest, CancelLeavesItUnaccepted) {
  // Cancel returns kIdCancel and leaves accepted at 0 even though a width was typed.
  EXPECT_EQ(Run({Type(kNewImageWidth, u"10")}, false), platform::kIdCancel);
  EXPECT_EQ(dialog_.accepted, 0);
}

}  // namespace
}  // namespace pagewright
