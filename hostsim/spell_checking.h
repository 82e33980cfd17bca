// The host's spell checker: Hunspell over Debian's en_US dictionary, with the
// words a document adds ("host": {"spellingWords": [...]}). The plug-in hands
// words over as bytes of the system's ANSI code page; the dictionary speaks
// UTF-8, so words are converted on the way in and suggestions on the way out
// (a suggestion the code page cannot hold exactly is left out).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace hostsim {

// The dictionary's path without its ".aff" and ".dic".
inline constexpr char kSpellingDictionary[] = "/usr/share/hunspell/en_US";
// The name of the one checker the host has.
inline constexpr char kSpellCheckerName[] = "TOUCHUP";
// Longer words are misspelt and get no suggestions: the dictionary holds
// none that long, and the search for suggestions grows with the length.
inline constexpr size_t kMostSpellingWordBytes = 100;

class SpellChecker {
 public:
  // Null, with the reason, when the dictionary cannot be read or is not in
  // UTF-8. `extra_words` are UTF-8.
  static std::unique_ptr<SpellChecker> Open(const std::string& dictionary, const std::vector<std::string>& extra_words,
                                            std::string* why);
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // Whether the word is spelt right; the empty word is.
  bool Check(std::string_view ansi_word);
  // Suggestions for the word, best first, in the ANSI code page.
  std::vector<std::string> Suggest(std::string_view ansi_word);

 private:
  explicit SpellChecker(std::unique_ptr<Hunspell> hunspell);
  // The word as the dictionary spells it; false when it is too long.
  bool ToDictionary(std::string_view ansi_word, std::string* utf8) const;

  std::unique_ptr<Hunspell> hunspell_;
};

}  // namespace hostsim
