// The manual names every message: every text of core/texts.h, of which
// the messages are made, is sought in the manual's DIAGNOSTICS, and no
// call that forms a message line is handed a text of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The calls whose string arguments are the words of a message line, or of
// the reason at its end.
const std::set<std::string, std::less<>> messagecalls = {
    "complain", "message", "wrong", "more", "tellline", "setwhy", "fail", "infolder", "failed",
};

struct Token {
  enum Kind { Word, Text, Mark } kind;
  std::string s;  // a name, a string's text (adjacent strings joined), a mark
  int line;
};

// The C++ tokens of `src` that matter here: names, strings (their escapes
// read, adjacent ones joined into one, as the compiler joins them) and
// single marks; comments, characters, numbers and preprocessor lines are
// left out.
std::vector<Token> tokens(std::string_view src) {
  std::vector<Token> out;
  int line = 1;
  bool linestart = true;
  for (std::size_t i = 0; i < src.size();) {
    char c = src[i];
    if (c == '\n') {
      line++;
      linestart = true;
      i++;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      i++;
      continue;
    }
    if (linestart && c == '#') {  // to the end of the line, and its continuations
      while (i < src.size() && !(src[i] == '\n' && src[i - 1] != '\\')) i++;
      continue;
    }
    linestart = false;
    if (src.substr(i, 2) == "//") {
      while (i < src.size() && src[i] != '\n') i++;
      continue;
    }
    if (src.substr(i, 2) == "/*") {
      std::size_t end = src.find("*/", i + 2);
      end = end == std::string_view::npos ? src.size() : end + 2;
      line += int(std::count(src.begin() + long(i), src.begin() + long(end), '\n'));
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      for (i++; i < src.size() && src[i] != c; i++) {
        if (src[i] != '\\' || i + 1 == src.size()) {
          text += src[i];
          continue;
        }
        char e = src[++i];
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
      i++;
      if (c == '\'') continue;
      if (!out.empty() && out.back().kind == Token::Text)
        out.back().s += text;
      else
        out.push_back({Token::Text, text, line});
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = i;
      while (i < src.size() && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_')) i++;
      if (!std::isdigit(static_cast<unsigned char>(c)))
        out.push_back({Token::Word, std::string(src.substr(start, i - start)), line});
      continue;
    }
    out.push_back({Token::Mark, std::string(1, c), line});
    i++;
  }
  return out;
}

bool mark(const std::vector<Token>& t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == Token::Mark && t[i].s[0] == c;
}

// The end of the bracket that opens at `open`: the index behind it.
std::size_t closing(const std::vector<Token>& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); i++) {
    if (mark(t, i, '(') || mark(t, i, '{') || mark(t, i, '[')) depth++;
    if ((mark(t, i, ')') || mark(t, i, '}') || mark(t, i, ']')) && --depth == 0) return i + 1;
  }
  return t.size();
}

struct Said {
  std::string text;
  std::string where;  // file:line
};

// The texts of a file of definitions: each string, adjacent ones joined.
std::vector<Said> texts(const std::vector<Token>& t, const std::string& file) {
  std::vector<Said> out;
  for (const Token& k : t)
    if (k.kind == Token::Text) out.push_back({k.s, file + ":" + std::to_string(k.line)});
  return out;
}

// Whether a text holds words: a letter, where the ": " and the quotes
// between the parts of a message hold none.
bool haswords(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The texts of words that `t` hands to a message call, or returns as they
// stand: each should be one of core/texts.h.
std::vector<Said> ownwords(const std::vector<Token>& t, const std::string& file) {
  std::vector<Said> out;
  auto add = [&](const Token& k) {
    if (k.kind == Token::Text && haswords(k.s)) out.push_back({k.s, file + ":" + std::to_string(k.line)});
  };
  for (std::size_t i = 0; i + 1 < t.size(); i++) {
    if (t[i].kind == Token::Word && t[i].s == "return") add(t[i + 1]);
    if (t[i].kind != Token::Word || !messagecalls.contains(t[i].s) || !mark(t, i + 1, '(')) continue;
    for (std::size_t j = i + 2, end = closing(t, i + 1); j + 1 < end; j++) add(t[j]);
  }
  return out;
}

// The words with their runs of blanks made one blank, without blanks
// around them.
std::string squeezed(std::string_view s) {
  std::string out;
  for (char c : s) {
    bool blank = c == ' ' || c == '\t' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text of an mdoc section as it reads, near enough: the macros
// dropped, their arguments spaced as mdoc spaces them.
std::string rendered(const std::vector<std::string>& lines) {
  static const std::set<std::string, std::less<>> macros = {
      "Ar", "Cm", "Dq", "Em", "Fl", "Fn", "It", "Li", "Nm", "No", "Ns", "Oc",
      "Oo", "Op", "Pa", "Pc", "Po", "Pq", "Ql", "Sq", "Sy", "Ta", "Va", "Xr"};
  static const std::set<std::string, std::less<>> skipped = {".Bl", ".El", ".Bd", ".Ed", ".Pp"};
  auto unescaped = [](std::string_view w) {
    std::string s;
    for (std::size_t i = 0; i < w.size(); i++) {
      if (w[i] != '\\' || i + 1 == w.size()) {
        s += w[i];
      } else if (w[i + 1] == '&') {
        i++;
      } else if (w[i + 1] == '-' || w[i + 1] == 'e') {
        s += w[i + 1] == '-' ? '-' : '\\';
        i++;
      } else {
        s += w[i];
      }
    }
    return s;
  };
  std::string out;
  for (const std::string& l : lines) {
    if (l.starts_with(".\\\"")) continue;
    if (!l.starts_with('.')) {
      out += ' ';
      out += unescaped(l);
      continue;
    }
    // The words of a macro line; a quoted one is text, never a macro.
    struct W {
      std::string s;
      bool quoted;
    };
    std::vector<W> words;
    for (std::size_t i = 0; i < l.size();) {
      if (l[i] == ' ') {
        i++;
      } else if (l[i] == '"') {
        std::string s;
        for (i++; i < l.size(); i++) {
          if (l[i] == '"' && i + 1 < l.size() && l[i + 1] == '"') s += l[i++];
          else if (l[i] == '"') break;
          else s += l[i];
        }
        i++;
        words.push_back({s, true});
      } else {
        std::size_t end = std::min(l.find(' ', i), l.size());
        words.push_back({l.substr(i, end - i), false});
        i = end;
      }
    }
    if (words.empty() || skipped.contains(words[0].s)) continue;
    bool glue = false, flag = words[0].s == ".Fl";
    out += ' ';
    for (std::size_t i = 1; i < words.size(); i++) {
      const W& w = words[i];
      if (!w.quoted && macros.contains(w.s)) {
        glue = glue || w.s == "Ns";
        flag = w.s == "Fl";
        continue;
      }
      std::string s = unescaped(w.s);
      bool closes = !w.quoted && s.size() == 1 && std::string_view(".,:;)]?!").find(s[0]) != std::string_view::npos;
      if (!glue && !closes && !out.empty() && out.back() != ' ' && out.back() != '(' && out.back() != '[')
        out += ' ';
      out += (flag ? "-" : "") + s;
      glue = flag = false;
    }
  }
  return squeezed(out);
}

// The lines of the manual's section `name`.
std::vector<std::string> section(const std::string& manual, std::string_view name) {
  std::vector<std::string> lines;
  std::istringstream in(manual);
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (l.starts_with(".Sh ")) inside = l.substr(4) == name;
    else if (inside) lines.push_back(l);
  }
  return lines;
}

std::string contents(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const fs::path textsfile = fs::path(TINTLIST_SOURCE) / "core" / "texts.h";

TEST(Manual, TheTextsAreTakenFromTheirFile) {
  const char* src = R"(
    // "a comment"
    inline constexpr char one[] = "the file was cut short";
    inline constexpr char two[] =
        "no [EXTENSIONS] line: "
        "instructions written";  /* "not this" */
    char q = '"';
  )";
  std::vector<std::string> got;
  for (const Said& s : texts(tokens(src), "x.h")) got.push_back(s.text);
  EXPECT_EQ(got, (std::vector<std::string>{"the file was cut short",
                                           "no [EXTENSIONS] line: instructions written"}));
  // And from the file itself: texts of every part of the programs.
  std::set<std::string> all;
  for (const Said& s : texts(tokens(contents(textsfile)), "core/texts.h")) all.insert(s.text);
  for (const char* known : {"unknown option '", "not a regular file", "it is a folder", "would be updated",
                            "standard input: --check compares a merge with its input, which must be a file: "
                            "use < FILE or -i FILE",
                            "stands in front of [EXTENSIONS] and stays there: an INI reader that takes the "
                            "first section of a name reads it instead of the new one",
                            ": cannot write the new file: ", "the file was cut short while it was read"})
    EXPECT_TRUE(all.contains(known)) << known;
}

// Every source file of core/ and profiles/ but core/texts.h, with its path
// from the source folder.
std::vector<std::pair<std::string, std::vector<Token>>> sources() {
  std::vector<std::pair<std::string, std::vector<Token>>> files;
  for (const char* dir : {"core", "profiles"})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(TINTLIST_SOURCE) / dir))
      if ((e.path().extension() == ".cc" || e.path().extension() == ".h") && e.path() != textsfile)
        files.emplace_back(fs::relative(e.path(), TINTLIST_SOURCE).generic_string(), tokens(contents(e.path())));
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return files;
}

TEST(Manual, MessagesAreMadeOfTheTexts) {
  const char* src = R"src(
    int f(const Command& c) {
      complain(p.name, {c.file, ": ", msg::updated, " (", decimal(n, o.removed), ")"});
      wrong(c, "unknown option '", at, "'");
      putline(w, "nor this");
      if (x) return "a pipe";
      return ": ";
    }
  )src";
  std::vector<std::string> got;
  for (const Said& s : ownwords(tokens(src), "x.cc")) got.push_back(s.text + " " + s.where);
  EXPECT_EQ(got, (std::vector<std::string>{"unknown option ' x.cc:4", "a pipe x.cc:6"}));
  std::string own;
  for (const auto& [name, t] : sources())
    for (const Said& s : ownwords(t, name)) own += "  " + s.where + ": \"" + s.text + "\"\n";
  EXPECT_EQ(own, "") << "These texts of messages are not in core/texts.h:\n" << own;
}

TEST(Manual, RenderedAsItReads) {
  EXPECT_EQ(rendered({".It Ar FILE : Sy cannot keep its owner and group ( Ns Ar uid : Ns Ar gid ) : Ar reason",
                      ".It Sy option ' Ns Ar option Ns Sy \"' needs a file name\"", "text \\&No more \\- here",
                      ".Bl -tag -width Ds", ".It Fl \\-check , Fl v"}),
            "FILE: cannot keep its owner and group (uid:gid): reason option 'option' needs a file name text "
            "No more - here --check, -v");
}

TEST(Manual, NamesEveryMessage) {
  const std::string diagnostics =
      rendered(section(contents(fs::path(TINTLIST_SOURCE) / "doc" / "tintlist.1"), "DIAGNOSTICS"));
  ASSERT_FALSE(diagnostics.empty());
  std::string missing;
  std::set<std::string> told;
  for (const Said& s : texts(tokens(contents(textsfile)), "core/texts.h")) {
    std::string text = squeezed(s.text);
    if (text.empty() || diagnostics.find(text) != std::string::npos || !told.insert(text).second) continue;
    missing += "  " + s.where + ": \"" + text + "\"\n";
  }
  EXPECT_EQ(missing, "") << "These texts of core/texts.h are not in the DIAGNOSTICS of "
                            "doc/tintlist.1:\n"
                         << missing;
}

}  // namespace
