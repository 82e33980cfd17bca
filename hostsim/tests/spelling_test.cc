// The host's spell checker over Hunspell and the byte-string arrays that
// carry its suggestions, as a plug-in reaches them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/spell_checking.h"
#include "hostsim/tests/run_program.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "platform/codepage.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using json = nlohmann::ordered_json;

class SpellingTest : public ::testing::Test {
 protected:
  // Puts the ANSI code page back to 0 after each test, so the 1252 or 1250 set by one test cannot
  // change how words convert in a later one.
  ~SpellingTest() override { platform::SetAnsiCodePage(0); }
  // A host whose document's "host" object is `host_object`, with the test
  // plug-in bound.
  void Load(const char* host_object = "{}") {
    // Each call builds a fresh Host and drops the old one, so a test can unload and load again
    // with other settings and start from a clean state.
    host_ = std::make_unique<Host>();
    std::string error;
    // The `host_object` text is spliced in as the value of "host". Being ASSERTs in a void helper,
    // a failure here returns only from Load, not from the calling test.
    ASSERT_TRUE(ApplyHostSettings(json::parse(std::string(R"({"host": )") + host_object + "}"), host_.get(), &error))
        << error;
    // Binds TestPlugIn::Main, so the Host* calls that follow are handled as calls from this
    // plug-in.
    ASSERT_TRUE(host_->LoadPlugIn(&TestPlugIn::Main));
  }
  // The suggestions as the plug-in reads them back, element by element.
  std::vector<std::string> Suggestions(ZPD_SpellChecker checker, const char* word) {
    // The array starts empty and GetSuggestions fills it; the returned count must match the
    // array's own count.
    ZPD_ByteStringArray list = HostByteStringArrayNew();
    const int32_t count = HostSpellCheckerGetSuggestions(checker, word, list);
    EXPECT_EQ(HostByteStringArrayGetCount(list), count);
    std::vector<std::string> out;
    // One byte-string handle is reused for every element: each GetAt overwrites it, and Resolve
    // reads the host-side std::string behind the handle.
    ZPD_ByteString item = HostByteStringNew();
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(HostByteStringArrayGetAt(list, i, item), 1);
      out.push_back(*host_->Resolve<std::string>(item, HandleKind::ByteString, "test"));
    }
    // Both handles are given back before returning, so this helper never adds "left a handle"
    // errors to what a test checks.
    HostByteStringDestroy(item);
    HostByteStringArrayDestroy(list);
    return out;
  }

  TestPlugIn plugin_;
  // Owned by the fixture and replaced on every Load.
  std::unique_ptr<Host> host_;
};

// CheckWord gives 1 for a known word, its capitalised form and a word with an apostrophe, and 0
// for misspellings. An empty word counts as correct and has no suggestions.
TEST_F(SpellingTest, MisspeltWordsAreRejectedWithSuggestions) {
  Load();
  ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "receive"), 1);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Receive"), 1);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "don't"), 1);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "recieve"), 0);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "teh"), 0);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, ""), 1);
  const std::vector<std::string> suggestions = Suggestions(checker, "recieve");
  ASSERT_FALSE(suggestions.empty());
  // Checks the order as well: the intended word must come first, not just appear somewhere.
  EXPECT_EQ(suggestions[0], "receive");
  EXPECT_THAT(Suggestions(checker, "teh"), Contains("the"));
  EXPECT_THAT(Suggestions(checker, ""), IsEmpty());
  HostSpellCheckerRelease(checker);
  host_->UnloadPlugIn();
  // With every handle released before unload, the host records no errors.
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(SpellingTest, TheDocumentAddsWords) {
  // The document's host.spellingWords are added to the dictionary for this host.
  Load(R"({"spellingWords": ["Zelvo", "Pagewright"]})");
  ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Zelvo"), 1);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Pagewright"), 1);
  EXPECT_THAT(Suggestions(checker, "Pagewrite"), Contains("Pagewright"));
  HostSpellCheckerRelease(checker);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), IsEmpty());

  // Without them the words are unknown.
  Load();
  checker = HostSpellCheckerGet("TOUCHUP");
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Zelvo"), 0);
  HostSpellCheckerRelease(checker);
  host_->UnloadPlugIn();

  // A string instead of a list, a non-string element and an empty word are all rejected with the
  // same message.
  for (const char* bad : {R"({"host": {"spellingWords": "Zelvo"}})", R"({"host": {"spellingWords": [1]}})",
                          R"({"host": {"spellingWords": [""]}})"}) {
    // Each bad document gets its own Host, so nothing applied from one case can affect the next.
    Host host;
    std::string error;
    EXPECT_FALSE(ApplyHostSettings(json::parse(bad), &host, &error)) << bad;
    EXPECT_THAT(error, HasSubstr("host.spellingWords: must be a list of words")) << bad;
  }
}

TEST_F(SpellingTest, WordsCrossInTheAnsiCodePage) {
  // Words the document adds in UTF-8; the dictionary itself is ASCII.
  Load(R"({"spellingWords": ["Grüße", "Grüßę"]})");
  // Set after Load but before the checker is used. Switching the page below changes the results
  // from the same checker, so conversion follows the page in effect at each call.
  platform::SetAnsiCodePage(1252);
  ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Gr\xfc\xdf\x65"), 1);
  // The same bytes read as UTF-8 would be no word at all.
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Gr\xc3\xbc\xc3\x9f\x65"), 0);
  // A suggestion 1252 cannot hold is left out, not turned into "?".
  EXPECT_THAT(Suggestions(checker, "Gr\xfc\xdf"), ElementsAre("Gr\xfc\xdf\x65"));
  platform::SetAnsiCodePage(1250);
  // In 1250 both words can be written, and both come back in this order.
  EXPECT_THAT(Suggestions(checker, "Gr\xfc\xdf"), ElementsAre("Gr\xfc\xdf\x65", "Gr\xfc\xdf\xea"));
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "Gr\xfc\xdf\xea"), 1);
  HostSpellCheckerRelease(checker);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(SpellingTest, TooLongWordsAreMisspeltWithoutSuggestions) {
  Load();
  ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
  // A run of 'a's is no word anyway. Only the longer string, 45 bytes past kMostSpellingWordBytes,
  // shows the length limit, where suggestions are also withheld.
  const std::string longest(kMostSpellingWordBytes, 'a');
  const std::string longer = "pneumonoultramicroscopicsilicovolcanoconiosis" + std::string(kMostSpellingWordBytes, 's');
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, longest.c_str()), 0);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, longer.c_str()), 0);
  EXPECT_THAT(Suggestions(checker, longer.c_str()), IsEmpty());
  HostSpellCheckerRelease(checker);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(SpellingTest, WithoutACheckerEveryWordPasses) {
  Load();
  // Another name gives no checker; the plug-in then passes 0 on.
  EXPECT_EQ(HostSpellCheckerGet("SPELLING"), nullptr);
  EXPECT_THAT(host_->events(), Contains(HasSubstr("spell checker \"SPELLING\": the host has none")));
  EXPECT_EQ(HostSpellCheckerCheckWord(nullptr, "recieve"), 1);
  ZPD_ByteStringArray list = HostByteStringArrayNew();
  // Pre-filling the array shows that GetSuggestions empties it even when there is no checker.
  ASSERT_EQ(HostByteStringArrayAdd(list, "stale", 5), 1);
  EXPECT_EQ(HostSpellCheckerGetSuggestions(nullptr, "recieve", list), 0);
  EXPECT_EQ(HostByteStringArrayGetCount(list), 0);
  // Releasing null is accepted without an error, as the empty errors() check below confirms.
  HostSpellCheckerRelease(nullptr);
  HostByteStringArrayDestroy(list);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), IsEmpty());

  std::string why;
  const TempDir dir;
  const std::string nowhere = dir.Path("missing/en_US");
  // Open appends ".aff" to the base path; if that file cannot be read, it returns null and
  // explains why in `why`.
  EXPECT_EQ(SpellChecker::Open(nowhere, {}, &why), nullptr);
  EXPECT_THAT(why, HasSubstr(nowhere + ".aff cannot be read"));
}

TEST_F(SpellingTest, ArraysReadBackWhatTheyHold) {
  Load();
  ZPD_ByteStringArray list = HostByteStringArrayNew();
  ZPD_ByteString item = HostByteStringNew();
  EXPECT_EQ(HostByteStringArrayGetCount(list), 0);
  // GetAt on an empty array returns 0.
  EXPECT_EQ(HostByteStringArrayGetAt(list, 0, item), 0);
  ASSERT_EQ(HostByteStringArrayAdd(list, "one", 3), 1);
  // The length is passed explicitly, so the embedded NUL byte is stored and all 3 bytes read back.
  ASSERT_EQ(HostByteStringArrayAdd(list, std::string("t\0o", 3).c_str(), 3), 1);
  EXPECT_EQ(HostByteStringArrayGetCount(list), 2);
  EXPECT_EQ(HostByteStringArrayGetAt(list, 1, item), 1);
  EXPECT_EQ(*host_->Resolve<std::string>(item, HandleKind::ByteString, "test"), std::string("t\0o", 3));
  // Outside the array the string is left empty.
  for (int32_t index : {2, -1, INT32_MIN}) {
    EXPECT_EQ(HostByteStringArrayGetAt(list, index, item), 0) << index;
    EXPECT_EQ(*host_->Resolve<std::string>(item, HandleKind::ByteString, "test"), "") << index;
  }
  HostByteStringDestroy(item);
  HostByteStringArrayDestroy(list);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(SpellingTest, MisuseAndLeaksAreReported) {
  Load();
  ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
  ZPD_ByteStringArray list = HostByteStringArrayNew();
  // This call and the next five each count as misuse: a null name, a null word, a null list, use
  // after release, and a checker passed as an array. Each gives a neutral result (null, 1 or 0)
  // instead of failing.
  EXPECT_EQ(HostSpellCheckerGet(nullptr), nullptr);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, nullptr), 1);
  EXPECT_EQ(HostSpellCheckerGetSuggestions(checker, "recieve", nullptr), 0);
  HostSpellCheckerRelease(checker);
  EXPECT_EQ(HostSpellCheckerCheckWord(checker, "recieve"), 1);
  // Checker and list are distinct kinds.
  EXPECT_EQ(HostByteStringArrayGetCount(reinterpret_cast<ZPD_ByteStringArray>(checker)), 0);
  // Exactly five errors so far. Leak errors only appear at UnloadPlugIn, not while the plug-in is
  // loaded.
  EXPECT_EQ(host_->errors().size(), 5u);
  EXPECT_THAT(host_->errors(), Not(Contains(HasSubstr("left a handle"))));

  // Made and never given back: each is reported when the plug-in has gone.
  HostSpellCheckerGet("TOUCHUP");
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), Contains(HasSubstr("left a handle it had to give back: spell checker")));
  EXPECT_THAT(host_->errors(), Contains(HasSubstr("left a handle it had to give back: byte-string array")));
  (void)list;
}

}  // namespace
}  // namespace hostsim
