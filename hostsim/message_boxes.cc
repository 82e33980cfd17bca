/*
 * Answers simulated message boxes. The low four bits of a box type pick its buttons and bits 8-11
 * pick the default. Show takes the front queued answer if it is one of the box's buttons and
 * otherwise the default. A refused answer is still used up from the queue, and every box shown is
 * recorded with its answer.
 */
#include "hostsim/message_boxes.h"

#include <algorithm>

namespace hostsim {

std::vector<int32_t> MessageBoxes::Buttons(uint32_t type) {
  switch (type & 0xF) {
    case 1: return {kAnswerOk, kAnswerCancel};
    case 2: return {kAnswerAbort, kAnswerRetry, kAnswerIgnore};
    case 3: return {kAnswerYes, kAnswerNo, kAnswerCancel};
    case 4: return {kAnswerYes, kAnswerNo};
    case 5: return {kAnswerRetry, kAnswerCancel};
    case 6: return {kAnswerCancel, kAnswerTryAgain, kAnswerContinue};
    default: return {kAnswerOk};
  }
}

int32_t MessageBoxes::DefaultAnswer(uint32_t type) {
  const std::vector<int32_t> buttons = Buttons(type);
  // A default index past the buttons falls back to the first: type 0x204 has Yes and No with index
  // 2, so it answers Yes.
  const size_t index = (type >> 8) & 0xF;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int32_t MessageBoxes::Show(std::u16string text, std::u16string caption, uint32_t type, std::string* error) {
  int32_t answer = DefaultAnswer(type);
  bool scripted = false;
  if (!answers_.empty()) {
    const int32_t queued = answers_.front();
    answers_.pop_front();
    const std::vector<int32_t> buttons = Buttons(type);
    if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end()) {
      answer = queued;
      scripted = true;
    } else if (error != nullptr && !blind_answers_) {
      *error = "scripted answer " + std::to_string(queued) + " is not a button of this message box";
    }
  }
  shown_.push_back(MessageBoxRecord{std::move(text), std::move(caption), type, answer, scripted});
  return answer;
}

}  // namespace hostsim
