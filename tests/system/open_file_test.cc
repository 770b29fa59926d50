// A refused open carries its errno and the file, and names the folder where
// the folder is what is missing; a folder is no file to read.
#include "system/open_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/process.h"
#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

// missingFolder is filled only when the folder itself is absent. In the third row geb.kal exists
// but is a file, so the error is ENOTDIR and no folder is named.
TEST(OpenFileForReading, RefusalsNameWhatIsMissing) {
  const testing::TempFolder folder;
  folder.Write("geb.kal", "01.01. Neujahr\n");
  ASSERT_EQ(mkdir((folder.path + "/leer").c_str(), 0755), 0);
  struct Case {
    std::string path;
    int error;
    std::string missingFolder;
    const char* reason;
  };
  const Case cases[] = {
      {folder.path + "/fehlt.kal", ENOENT, "", "nicht vorhanden"},
      {folder.path + "/weg/fehlt.kal", ENOENT, folder.path + "/weg", nullptr},
      {folder.path + "/geb.kal/fehlt.kal", ENOTDIR, "", "ein Teil des Pfades ist kein Verzeichnis"},
      {folder.path + "/leer", EISDIR, "", "ein Verzeichnis"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    try {
      OpenFileForReading(row.path);
      ADD_FAILURE() << "opened";
    } catch (const SystemError& failure) {
      EXPECT_EQ(failure.error, row.error);
      EXPECT_EQ(failure.step, SystemStep::kOpen);
      EXPECT_EQ(failure.path, row.path);
      EXPECT_EQ(failure.folder, row.missingFolder);
      // A null reason stands for the text with the folder's path in it, which is known only at run
      // time.
      const std::string reason =
          row.reason != nullptr ? row.reason : "Verzeichnis " + row.missingFolder + " nicht vorhanden";
      EXPECT_EQ(SystemErrorReason(failure), reason);
    }
  }
  const Descriptor list = OpenFileForReading(folder.path + "/geb.kal");
  char bytes[32];
  // The file has 15 bytes, fewer than the buffer, so ReadFull stops at its end and its count gives
  // the string's length.
  EXPECT_EQ(std::string(bytes, ReadFull(list.Get(), bytes, sizeof bytes)), "01.01. Neujahr\n");
}

TEST(PositionOf, AFileHasOneAPipeNone) {
  const testing::TempFolder folder;
  const Descriptor file = OpenFileForReading(folder.Write("geb.kal", "01.01. Neujahr\n"));
  // Offset 7 is the N of Neujahr, after the seven characters of "01.01. ".
  ASSERT_TRUE(SeekTo(file.Get(), 7));
  EXPECT_EQ(PositionOf(file.Get()), 7);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const Descriptor in(ends[0]);
  const Descriptor out(ends[1]);
  EXPECT_EQ(PositionOf(in.Get()), -1);
  // Even a seek to the start is refused on a pipe, by a false return and not by an exception.
  EXPECT_FALSE(SeekTo(in.Get(), 0));
}

}  // namespace
}  // namespace tagesblick
