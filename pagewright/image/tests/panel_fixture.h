// A simulated host with the tool options and a window for the side panel's
// dialogs to live in.
#pragma once

#include <memory>
#include <string>

#include "pagewright/image/tests/image_fixture.h"
#include "pagewright/image/tool_options.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

namespace pagewright::testing {

class PanelTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    options_ = std::make_unique<CIE_ImageToolOption>();
    platform::WindowCreateParams params;
    params.class_name = desktop_.RegisterWindowClass(platform::WindowClass{});
    params.visibility = platform::Visibility::Shown;
    params.rect = platform::Rect{0, 0, 320, 900};
    window_ = desktop_.Create(params, nullptr);
  }
  void TearDown() override {
    options_.reset();
    ImageTest::TearDown();
  }
  // Types a number into a range edit and presses Enter, which enters it.
  static void Enter(platform::Dialog& d, int32_t edit, const std::u16string& text) {
    ASSERT_TRUE(d.TypeText(edit, text));
    ASSERT_TRUE(d.PressKey(edit, platform::VirtualKey::Return, 0));
  }

  platform::Desktop desktop_;
  platform::WindowHandle window_ = nullptr;
  std::unique_ptr<CIE_ImageToolOption> options_;
};

}  // namespace pagewright::testing
