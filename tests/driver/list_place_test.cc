/*
 * Pins down which list file a call works on, first as a pure decision and then in the built
 * program. The two table tests hand the functions an option, an environment and a predicate that
 * answers from a set of names, so they touch no disk and can use made-up paths. Reading and
 * writing share the same search and part only where no list exists. The last test runs the program
 * in real folders and adds one list after another, each taking precedence over those before it, so
 * its blocks build on each other and cannot be reordered.
 */
#include "driver/list_place.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "support/process.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::RunTagesblick;
using testing::TempFolder;

TEST(ListFilePlace, OptionThenCurrentFolderThenTheUsersOwn) {
  struct Case {
    const char* name;
    std::optional<std::string> option;
    ListPlaceEnvironment environment;
    std::set<std::string> existing;
    std::string path;
  };
  const ListPlaceEnvironment both{"/xdg", "/home/anna"};
  // Where a place must be passed over, `existing` holds the very file a wrong rule would pick.
  // "XDG_CONFIG_HOME, not HOME" has a list only below HOME, yet the answer is plain geb.kal: once
  // XDG_CONFIG_HOME is usable, HOME is no second chance. An empty or relative XDG_CONFIG_HOME
  // counts as unset and lets HOME in. The "no HOME" case guards against joining an absent HOME to
  // "/.config/tagesblick/geb.kal".
  const Case cases[] = {
      {"option wins over everything", "liste.kal", both, {"geb.kal", "/xdg/tagesblick/geb.kal"}, "liste.kal"},
      {"option names standard input", "-", both, {"geb.kal"}, "-"},
      {"option naming a missing file", "fehlt.kal", both, {"geb.kal"}, "fehlt.kal"},
      {"current folder first", std::nullopt, both, {"geb.kal", "/xdg/tagesblick/geb.kal"}, "geb.kal"},
      {"then XDG_CONFIG_HOME", std::nullopt, both, {"/xdg/tagesblick/geb.kal"}, "/xdg/tagesblick/geb.kal"},
      {"XDG_CONFIG_HOME, not HOME", std::nullopt, both, {"/home/anna/.config/tagesblick/geb.kal"}, "geb.kal"},
      {"XDG_CONFIG_HOME unset",
       std::nullopt,
       {std::nullopt, "/home/anna"},
       {"/home/anna/.config/tagesblick/geb.kal"},
       "/home/anna/.config/tagesblick/geb.kal"},
      {"XDG_CONFIG_HOME empty",
       std::nullopt,
       {"", "/home/anna"},
       {"/home/anna/.config/tagesblick/geb.kal"},
       "/home/anna/.config/tagesblick/geb.kal"},
      {"XDG_CONFIG_HOME not absolute",
       std::nullopt,
       {"xdg", "/home/anna"},
       {"xdg/tagesblick/geb.kal", "/home/anna/.config/tagesblick/geb.kal"},
       "/home/anna/.config/tagesblick/geb.kal"},
      {"neither: the current folder's name, to be reported", std::nullopt, both, {}, "geb.kal"},
      {"no HOME", std::nullopt, {std::nullopt, std::nullopt}, {"/.config/tagesblick/geb.kal"}, "geb.kal"},
      {"HOME not absolute", std::nullopt, {std::nullopt, "anna"}, {"anna/.config/tagesblick/geb.kal"}, "geb.kal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares names as text, so a path has to be put together exactly as it is spelled in
    // `existing`: a doubled slash would count as missing.
    const auto isMissing = [&c](const std::string& path) { return c.existing.count(path) == 0; };
    EXPECT_EQ(ListFilePlace(c.option, c.environment, isMissing), c.path);
  }
}

// --vcard writes the list the listing reads, or makes one where none is.
TEST(ListFileToWrite, TheListReadElseANewOneAtTheUsersPlace) {
  struct Case {
    const char* name;
    std::optional<std::string> option;
    ListPlaceEnvironment environment;
    std::set<std::string> existing;
    std::string path;
  };
  const ListPlaceEnvironment both{"/xdg", "/home/anna"};
  // The result differs from ListFilePlace when nothing exists: there the answer was geb.kal, to be
  // reported as missing, here it is /xdg/tagesblick/geb.kal, to be created. The current folder is
  // used for a new list only when neither variable gives a place. An option is returned as given,
  // whether or not the file exists.
  const Case cases[] = {
      {"option, existing", "liste.kal", both, {"liste.kal"}, "liste.kal"},
      {"option, to be made", "neu.kal", both, {"geb.kal"}, "neu.kal"},
      {"option names standard input", "-", both, {}, "-"},
      {"current folder's list", std::nullopt, both, {"geb.kal", "/xdg/tagesblick/geb.kal"}, "geb.kal"},
      {"the user's own list", std::nullopt, both, {"/xdg/tagesblick/geb.kal"}, "/xdg/tagesblick/geb.kal"},
      {"none yet: made at the user's place", std::nullopt, both, {}, "/xdg/tagesblick/geb.kal"},
      {"none yet, no XDG_CONFIG_HOME",
       std::nullopt,
       {std::nullopt, "/home/anna"},
       {},
       "/home/anna/.config/tagesblick/geb.kal"},
      {"none yet and no place for the user's own", std::nullopt, {std::nullopt, std::nullopt}, {}, "geb.kal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto isMissing = [&c](const std::string& path) { return c.existing.count(path) == 0; };
    EXPECT_EQ(ListFileToWrite(c.option, c.environment, isMissing), c.path);
  }
}

// The built program in a folder without geb.kal and with one, for a user
// with and without a list of their own.
TEST(ListFilePlace, BareCallFindsTheUsersOwnList) {
  TempFolder home;
  TempFolder elsewhere;
  // Together with the span -1 this lists 10 April 2024 alone, the day on which each of the lists
  // below has its entry.
  const std::string day = "--datum=09.04.2024";
  // The lists differ in text and in year, so the output tells which one was read: 1974 gives 50
  // for the one below .config, 1954 gives 70 for the XDG one, and 1964 gives 60 for the current
  // folder's.
  const std::string ownList = "10.04.1974 Eigene Liste\r\n";
  const std::string ownDay = "  Mittwoch 10. 4.2024 Eigene Liste 50 \r\n";
  const std::string localDay = "  Mittwoch 10. 4.2024 Liste hier 60 \r\n";
  const std::string missing = "\r\nDatei nicht gefunden in Modul LISTE    an Adresse 0003:0101\r\n";
  // mkdir creates one level at a time, so each parent comes before its child. The folders exist
  // from the start and the lists do not: the first runs fail for want of a file, not of a folder.
  ASSERT_EQ(mkdir((home.path + "/.config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home.path + "/.config/tagesblick").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home.path + "/xdg").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home.path + "/xdg/tagesblick").c_str(), 0755), 0);
  // An empty XDG_CONFIG_HOME counts as unset, which sends these runs to .config below HOME.
  const std::vector<std::string> plainHome = {"HOME=" + home.path, "XDG_CONFIG_HOME="};
  const std::vector<std::string> withXdg = {"HOME=" + home.path, "XDG_CONFIG_HOME=" + home.path + "/xdg"};

  const std::string startHint =
      "tagesblick: anlegen mit einem Editor oder mit tagesblick --vcard=KONTAKTE.vcf; mehr in man tagesblick\n";
  {
    SCOPED_TRACE("no list anywhere: the report as ever, and the way to start one");
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, plainHome);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, missing);
    // The hint names the places searched, with HOME shortened to ~. In the next block, without a
    // HOME, only ./geb.kal is left to name.
    EXPECT_EQ(result.err, "tagesblick: keine Liste in ./geb.kal oder ~/.config/tagesblick/geb.kal\n" + startHint);
  }
  {
    SCOPED_TRACE("no HOME to look in");
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, {"HOME=", "XDG_CONFIG_HOME="});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, missing);
    EXPECT_EQ(result.err, "tagesblick: keine Liste in ./geb.kal\n" + startHint);
  }
  {
    SCOPED_TRACE("a list named by --datei: no hint");
    // The same name that the search would end at, but given by the caller: the report stays the
    // same and standard error stays empty.
    const ProcessResult result = RunTagesblick({day, "-1", "--datei=geb.kal"}, elsewhere.path, plainHome);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, missing);
    EXPECT_EQ(result.err, "");
  }
  home.Write(".config/tagesblick/geb.kal", ownList);
  {
    SCOPED_TRACE("the user's own list below ~/.config");
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, plainHome);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, ownDay);
  }
  {
    SCOPED_TRACE("XDG_CONFIG_HOME names another folder, which holds none");
    // The list below .config exists by now and is still not used, as XDG_CONFIG_HOME replaces that
    // place even when its own folder holds no list.
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, withXdg);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, missing);
    // The folder is below HOME, so the hint shortens this path too, to ~/xdg.
    EXPECT_EQ(result.err, "tagesblick: keine Liste in ./geb.kal oder ~/xdg/tagesblick/geb.kal\n" + startHint);
  }
  home.Write("xdg/tagesblick/geb.kal", "10.04.1954 XDG-Liste\r\n");
  {
    SCOPED_TRACE("the list below XDG_CONFIG_HOME");
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, withXdg);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "  Mittwoch 10. 4.2024 XDG-Liste 70 \r\n");
  }
  elsewhere.Write("geb.kal", "10.04.1964 Liste hier\r\n");
  {
    SCOPED_TRACE("the current folder's list comes first");
    // All three lists exist at this point, so the result shows the order of the search and not
    // just what happens to be there.
    const ProcessResult result = RunTagesblick({day, "-1"}, elsewhere.path, withXdg);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, localDay);
  }
  {
    SCOPED_TRACE("--pruefen checks the same list");
    // Run in the home folder because `elsewhere` now has a geb.kal, which would be found first.
    // The home folder itself has none, so the search goes on to .config.
    const ProcessResult result = RunTagesblick({"--pruefen", day}, home.path, plainHome);
    EXPECT_EQ(result.exitStatus, 0);
    // The check prints the path in full, not shortened to ~ as in the hints.
    EXPECT_EQ(result.out, home.path + "/.config/tagesblick/geb.kal: 1 Zeile, keine Probleme\n");
  }
}

}  // namespace
}  // namespace tagesblick
