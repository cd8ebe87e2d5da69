// The names of an update's journal files: each tells its FILE and role,
// fits a folder, and is never taken for another FILE's.
#include "core/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string name(const std::string& file, Role role, const std::string& random = "a1B2c3") {
  char out[nameroom];
  journalname(out, file, "tintlist-m8", random, role);
  return out;
}

bool taken(const std::string& n, const std::string& file, Role role) {
  char random[randomlength + 1];
  return isjournal(n, file, "tintlist-m8", role, random);
}

TEST(Journal, NamesTellTheirFileAndRole) {
  EXPECT_EQ(name("F.INI", Role::New), "F.INI.tintlist-m8-a1B2c3.new.tmp");
  EXPECT_EQ(name("F.INI", Role::Old), "F.INI.tintlist-m8-a1B2c3.old.tmp");
  char random[randomlength + 1];
  ASSERT_TRUE(isjournal(name("F.INI", Role::Old, "Zz9Yx8"), "F.INI", "tintlist-m8", Role::Old, random));
  EXPECT_STREQ(random, "Zz9Yx8");
  struct Case {
    const char* what;
    std::string n;
  };
  // None of these is F.INI's new text.
  const Case others[] = {
      {"the old text", name("F.INI", Role::Old)},
      {"F.INI.bak's", name("F.INI.bak", Role::New)},
      {"another file's", name("G.INI", Role::New)},
      {"another program's", "F.INI.tintlist-m16-a1B2c3.new.tmp"},
      {"a random part too short", "F.INI.tintlist-m8-a1B2c.new.tmp"},
      {"a random part of other bytes", "F.INI.tintlist-m8-a1B2c..new.tmp"},
      {"another ending", "F.INI.tintlist-m8-a1B2c3.new.tmp~"},
  };
  for (const Case& c : others) EXPECT_FALSE(taken(c.n, "F.INI", Role::New)) << c.what << ": " << c.n;
}

TEST(Journal, LongNamesAreCutWithADigestOfTheWhole) {
  const std::string stem(230, 'N');
  const std::string a = name(stem + "A.INI", Role::New), b = name(stem + "B.INI", Role::New);
  EXPECT_LE(namelength(a), namemax);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(stem.substr(0, 200))) << a;
  EXPECT_TRUE(taken(a, stem + "A.INI", Role::New));
  EXPECT_FALSE(taken(a, stem + "B.INI", Role::New));
  EXPECT_FALSE(taken(b, stem + "A.INI", Role::New));
  // The longest name a folder takes still has room.
  const std::string longest(namemax, 'L');
  EXPECT_LE(namelength(name(longest, Role::Old)), namemax);
  // A cut falls between the characters of a UTF-8 name.
  std::string utf8;
  while (utf8.size() < 240) utf8 += "\xC3\xA9";
  const std::string cut = name(utf8, Role::New);
  std::size_t tilde = cut.find('~');
  ASSERT_NE(tilde, std::string::npos) << cut;
  EXPECT_EQ(tilde % 2, 0u) << cut;
}

}  // namespace
