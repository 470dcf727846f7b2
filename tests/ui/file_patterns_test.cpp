/*
 * Runs tables of typed texts and patterns through parsePattern, normalizePattern, stripBlanks and
 * matchesPattern and compares the results. The first three tidy up typed text; the last holds a
 * pattern against real file names, which may be longer than eight plus three characters. The tests
 * share no state, so their order does not matter.
 */
#include "ui/file_patterns.h"

#include <gtest/gtest.h>

namespace pk {
namespace {

TEST(FilePatterns, ParsePatternGivesTheEightDotThreeForm) {
  const struct {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"a*.??b", "a???????.??b"},
      {"txt", "txt.*"},
      {"test.", "test."},
      {"", "*.*"},
      {"   ", "*.*"},
      {"*.opt", "*.opt"},
      {"*.TXT", "*.txt"},
      {"*.*", "*.*"},
      {"????????.???", "*.*"},
      {"a b.t x", "ab.tx"},
      {"longername.text", "longerna.tex"},
      {".opt", "*.opt"},
      {"c:*.dat", "*.dat"},
      {"x:*.dat", "*.*"},
      {"a*b.c*d", "a???????.c??"},
      {"++", "*.*"},
      {".", "*."},
  };
  for (const auto& c : cases) EXPECT_EQ(parsePattern(c.text), c.parsed) << c.text;
}

TEST(FilePatterns, ParsedPatternsStayAsTheyAre) {
  for (const char* p : {"a???????.??b", "txt.*", "test.", "*.*", "*.opt"}) {
    EXPECT_EQ(parsePattern(p), p);
  }
}

// Here a text without a dot is an extension, so "opt" gives "*.opt"; parsePattern reads "txt" as a
// name and gives "txt.*".
TEST(FilePatterns, NormalizePatternMakesATextWithoutDotAnExtension) {
  EXPECT_EQ(normalizePattern("*.opt"), "*.opt");
  EXPECT_EQ(normalizePattern("opt"), "*.opt");
  EXPECT_EQ(normalizePattern(" d a t "), "*.dat");
  EXPECT_EQ(normalizePattern("*.*"), "*.*");
  EXPECT_EQ(normalizePattern("test."), "test.");
}

TEST(FilePatterns, StripBlanksRemovesInnerBlanksToo) {
  EXPECT_EQ(stripBlanks(" report  .txt "), "report.txt");
  EXPECT_EQ(stripBlanks("    "), "");
}

TEST(FilePatterns, MatchesRealNamesIgnoringCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.opt", "linse.opt", true},
      {"*.opt", "Linse Nr1.OPT", true},
      {"*.opt", "sehr_langer_name.opt", true},
      {"*.opt", "data.backup.opt", true},
      {"*.opt", "linse.opt2", false},
      {"*.opt", "opt", false},
      {"*.*", "readme", true},
      {"*.*", "archive.tar.gz", true},
      {"a???????.??b", "axyz.12b", true},
      {"a???????.??b", "a.12b", true},
      {"a???????.??b", "a_very_long_name.xyb", true},
      {"a???????.??b", "axyz.2b", false},
      {"a???????.??b", "bxyz.12b", false},
      {"txt.*", "TXT.DOC", true},
      {"txt.*", "txt", true},
      {"txt.*", "txt.backup.opt", true},
      {"txt.*", "text.doc", false},
      {"test.", "test", true},
      {"test.", "test.dat", false},
      {"*.", "makefile", true},
      {"*.", "make.file", false},
      {"a??.*", "a", true},
      {"a??.*", "abc.x", true},
      {"a??.*", "abcd.x", false},
      {"*.t?", "x.t", true},
      {"*.t?", "x.tx", true},
      {"*.t?", "x.txt", false},
      {"*.txt", "bär.TXT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace pk
