// The short help, the manual page and the bash completion describe the same
// command line.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ReadWholeFile;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// "-h, --help" gives "-h" and "--help".
void AddSpellings(const std::string& list, std::set<std::string>& options) {
  std::size_t from = 0;
  while (from <= list.size()) {
    const std::size_t comma = list.find(", ", from);
    options.insert(list.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
}

// The options of the help text: lines that begin, after their indent, with a
// dash; the spellings stand before the gap of two blanks.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  for (const std::string& line : Lines(help)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == 0 || start == std::string::npos || line[start] != '-') continue;
    const std::size_t gap = line.find("  ", start);
    AddSpellings(line.substr(start, gap - start), options);
  }
  return options;
}

// A line of roff source as it reads on the page: font changes dropped,
// "\-" a dash, "\&" nothing.
std::string PlainRoff(const std::string& source) {
  std::string plain;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\\' || i + 1 == source.size()) {
      plain += source[i];
      continue;
    }
    const char escape = source[++i];
    if (escape == '-') {
      plain += '-';
    } else if (escape == 'f') {
      if (i + 1 < source.size() && source[i + 1] == '(') {
        i += 3;
      } else if (i + 1 < source.size() && source[i + 1] == '[') {
        i = source.find(']', i);
      } else {
        ++i;
      }
    } else if (escape != '&') {
      plain += '\\';
      plain += escape;
    }
  }
  return plain;
}

// The lines of the section `name`, from its ".SH" up to the next one.
std::vector<std::string> ManSection(const std::string& page, const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : Lines(page)) {
    if (line.starts_with(".SH "))
      inside = line == ".SH " + name;
    else if (inside)
      section.push_back(line);
  }
  return section;
}

// The options of the page: the tags of the ".TP" paragraphs in OPTIONEN.
std::set<std::string> ManPageOptions(const std::string& page) {
  std::set<std::string> options;
  const std::vector<std::string> section = ManSection(page, "OPTIONEN");
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] == ".TP" || section[i].starts_with(".TP ")) AddSpellings(PlainRoff(section[i + 1]), options);
  }
  return options;
}

std::string ManPage() { return ReadWholeFile(TAGESBLICK_SOURCE_DIR "/doc/tagesblick.1"); }

constexpr const char* kCompletionFile = TAGESBLICK_SOURCE_DIR "/completion/tagesblick";

// What the completion offers for `tagesblick <Tab>`: every option, in plain
// bash, through the function that `complete` names for tagesblick.
std::set<std::string> CompletionOptions() {
  TempFolder folder;
  const std::string script =
      ". \"$1\" && completer=$(complete -p tagesblick | sed -n 's/^complete -F \\([^ ]*\\) tagesblick$/\\1/p') &&"
      " COMP_WORDS=(tagesblick '') && COMP_CWORD=1 && \"$completer\" tagesblick '' tagesblick &&"
      " printf '%s\\n' \"${COMPREPLY[@]}\"";
  const auto result = RunCommand({"bash", "--norc", "--noprofile", "-c", script, "bash", kCompletionFile}, folder.path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  return {lines.begin(), lines.end()};
}

// An option as the completion writes it: "--datei=PFAD" gives "--datei=",
// so the name and whether a value follows are compared.
std::set<std::string> OptionNames(const std::set<std::string>& spellings) {
  std::set<std::string> names;
  for (const std::string& spelling : spellings) {
    const std::size_t equals = spelling.find('=');
    names.insert(equals == std::string::npos ? spelling : spelling.substr(0, equals + 1));
  }
  return names;
}

std::string HelpText() {
  TempFolder folder;
  const auto result = RunTagesblick({"--help"}, folder.path);
  EXPECT_EQ(result.exitStatus, 0);
  return result.out;
}

TEST(HelpOptions, SpellingsBeforeTheGap) {
  EXPECT_EQ(HelpOptions("Aufruf: x\n\n  --datum=TT.MM.JJJJ  Datum\n  -h, --help          Hilfe\n"
                        "      --version       Version\nText - mit Strich\n"),
            (std::set<std::string>{"--datum=TT.MM.JJJJ", "-h", "--help", "--version"}));
}

TEST(ManPageOptions, TagsOfTheOptionsSection) {
  EXPECT_EQ(ManPageOptions(".SH BESCHREIBUNG\n.TP\n\\-\\-nicht\n.SH OPTIONEN\n.TP\n"
                           "\\fB\\-\\-datei\\fR=\\fIPFAD\\fR\nText\n.TP 8\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nText\n"
                           ".SH DATEIEN\n.TP\n\\fIgeb.kal\\fR\n"),
            (std::set<std::string>{"--datei=PFAD", "-h", "--help"}));
}

TEST(HelpText, ListsTheOptionsOfTheManPage) {
  const std::set<std::string> fromHelp = HelpOptions(HelpText());
  ASSERT_TRUE(fromHelp.contains("--help"));
  EXPECT_EQ(fromHelp, ManPageOptions(ManPage()));
}

TEST(OptionNames, ValueAfterTheEqualsSign) {
  EXPECT_EQ(OptionNames({"--datum=TT.MM.JJJJ", "-h", "--help", "--"}),
            (std::set<std::string>{"--datum=", "-h", "--help", "--"}));
}

// Every option of the program, and nothing else, in each of the three: an
// option left out of one of them fails here.
TEST(BashCompletion, OffersTheOptionsOfHelpAndManPage) {
  const std::set<std::string> fromHelp = OptionNames(HelpOptions(HelpText()));
  const std::set<std::string> fromManPage = OptionNames(ManPageOptions(ManPage()));
  const std::set<std::string> fromCompletion = CompletionOptions();
  ASSERT_TRUE(fromCompletion.contains("--datei="));
  EXPECT_EQ(fromCompletion, fromHelp);
  EXPECT_EQ(fromCompletion, fromManPage);
}

TEST(HelpText, UsageLineIsTheManPageSynopsis) {
  const std::vector<std::string> help = Lines(HelpText());
  const std::vector<std::string> synopsis = ManSection(ManPage(), "ÜBERSICHT");
  ASSERT_FALSE(help.empty());
  ASSERT_FALSE(synopsis.empty());
  EXPECT_EQ(help.front(), "Aufruf: " + PlainRoff(synopsis.front()));
}

// The command lines of the examples: the lines between ".EX" and ".EE".
std::vector<std::string> ExampleCommands(const std::string& page) {
  std::vector<std::string> commands;
  bool inside = false;
  for (const std::string& line : ManSection(page, "BEISPIELE")) {
    if (line == ".EX" || line == ".EE") {
      inside = line == ".EX";
    } else if (inside) {
      commands.push_back(PlainRoff(line));
    }
  }
  return commands;
}

// Without --utf8 a pipe gets code page 437 umlauts, which a pager shows as
// "<81>"; and --sortieren on standard input writes a list, not a page.
TEST(ManPageExamples, PagerGetsUtf8AndSortedListGoesToAFile) {
  const std::vector<std::string> commands = ExampleCommands(ManPage());
  ASSERT_FALSE(commands.empty());
  bool sortsStandardInput = false;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const bool toPager = command.find("| less") != std::string::npos || command.find("| more") != std::string::npos;
    if (toPager) {
      EXPECT_NE(command.find("--utf8"), std::string::npos);
    }
    if (command.find("--sortieren --datei -") != std::string::npos) {
      sortsStandardInput = true;
      EXPECT_FALSE(toPager);
      EXPECT_NE(command.find("> "), std::string::npos);
    }
  }
  EXPECT_TRUE(sortsStandardInput);
}

}  // namespace
}  // namespace tagesblick
