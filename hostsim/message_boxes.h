// The host's message boxes. A test or a script queues the answers the person
// gives; a box with no answer queued takes its default button.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace hostsim {

// Answers, as the Windows dialog-box command ids.
enum : int32_t {
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerAbort = 3,
  kAnswerRetry = 4,
  kAnswerIgnore = 5,
  kAnswerYes = 6,
  kAnswerNo = 7,
  kAnswerTryAgain = 10,
  kAnswerContinue = 11,
};

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  uint32_t type;  // Windows MB_ flags: buttons in bits 0-3, default button in bits 8-11
  int32_t answer;
  bool scripted;  // the answer came from the queue
};

class MessageBoxes {
 public:
  // The buttons of a box type, in order, and the answer of its default button.
  static std::vector<int32_t> Buttons(uint32_t type);
  static int32_t DefaultAnswer(uint32_t type);

  void QueueAnswer(int32_t answer) { answers_.push_back(answer); }
  size_t pending_answers() const { return answers_.size(); }
  // Forgets the answers no box took, as a person who was not asked.
  void DropPendingAnswers() { answers_.clear(); }
  // Answers queued blind (a random person's): one a box has no button for is
  // that box's default, as the person presses what the box offers, not a
  // script error.
  void set_blind_answers(bool blind) { blind_answers_ = blind; }

  // Shows a box and answers it. A queued answer that is not one of the box's
  // buttons is refused: the default is taken and *error says why.
  int32_t Show(std::u16string text, std::u16string caption, uint32_t type, std::string* error);
  const std::vector<MessageBoxRecord>& shown() const { return shown_; }

 private:
  std::deque<int32_t> answers_;
  std::vector<MessageBoxRecord> shown_;
  bool blind_answers_ = false;
};

}  // namespace hostsim
