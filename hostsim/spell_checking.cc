/*
 * Opens a Hunspell checker only after both dictionary files can be read and the dictionary reports
 * UTF-8, then adds the document's extra words to it. Check and Suggest both pass the word through
 * ToDictionary first, which refuses words over kMostSpellingWordBytes and converts ANSI bytes to
 * UTF-8 by way of UTF-16. Suggest turns each Hunspell suggestion back into the ANSI code page,
 * keeping Hunspell's order.
 */
#include "hostsim/spell_checking.h"

#include <hunspell.hxx>

#include <fstream>

#include "platform/codepage.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

// Opening and dropping a stream tells whether the file exists and can be read, without keeping it
// open.
bool Readable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

}  // namespace

std::unique_ptr<SpellChecker> SpellChecker::Open(const std::string& dictionary,
                                                 const std::vector<std::string>& extra_words, std::string* why) {
  const std::string aff = dictionary + ".aff";
  const std::string dic = dictionary + ".dic";
  // Hunspell makes an empty checker of missing files, one that rejects every
  // word; a host without its dictionary has no checker instead.
  for (const std::string& path : {aff, dic}) {
    if (!Readable(path)) {
      *why = "the spelling dictionary " + path + " cannot be read";
      return nullptr;
    }
  }
  auto hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  // ToDictionary always produces UTF-8, so a dictionary in any other encoding would be handed
  // bytes it reads differently.
  if (hunspell->get_dict_encoding() != "UTF-8") {
    *why = "the spelling dictionary " + aff + " is in " + hunspell->get_dict_encoding() + ", not UTF-8";
    return nullptr;
  }
  // Added after the encoding check, as written: they must already be UTF-8 like the dictionary.
  for (const std::string& word : extra_words) hunspell->add(word);
  return std::unique_ptr<SpellChecker>(new SpellChecker(std::move(hunspell)));
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> hunspell) : hunspell_(std::move(hunspell)) {}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::ToDictionary(std::string_view ansi_word, std::string* utf8) const {
  // The limit is on the ANSI bytes, before conversion: a 101-byte word is never converted, so
  // Check calls it misspelt and Suggest returns nothing.
  if (ansi_word.size() > kMostSpellingWordBytes) return false;
  *utf8 = platform::Utf8FromUtf16(platform::AnsiToUtf16(ansi_word));
  return true;
}

bool SpellChecker::Check(std::string_view ansi_word) {
  // The empty word never reaches ToDictionary or Hunspell.
  if (ansi_word.empty()) return true;
  std::string word;
  return ToDictionary(ansi_word, &word) && hunspell_->spell(word);
}

std::vector<std::string> SpellChecker::Suggest(std::string_view ansi_word) {
  std::vector<std::string> suggestions;
  std::string word;
  if (ansi_word.empty() || !ToDictionary(ansi_word, &word)) return suggestions;
  for (const std::string& suggestion : hunspell_->suggest(word)) {
    std::u16string wide;
    std::string ansi;
    // A suggestion is kept only if decoding it from UTF-8, encoding it into the ANSI code page and
    // decoding that back all succeed and give the same UTF-16 text. A character the code page
    // would replace makes the comparison fail, so the suggestion is skipped rather than returned
    // altered.
    if (!platform::Utf8ToUtf16(suggestion, &wide) || !platform::Utf16ToMultiByte(platform::kCodePageAnsi, wide, &ansi) ||
        platform::AnsiToUtf16(ansi) != wide) {
      continue;
    }
    suggestions.push_back(std::move(ansi));
  }
  return suggestions;
}

}  // namespace hostsim
