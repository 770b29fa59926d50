// A vCard file read in parts on threads gives what reading it in turn from
// a pipe gives, in any number of parts, also where no part can be joined.
#include "contacts/contact_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <thread>

#include "support/contact_source_text.h"
#include "support/process.h"
#include "support/recoded_text.h"

namespace tagesblick {
namespace {

using testing::ContactSourceText;
using testing::TempFolder;
using testing::Utf16WithMark;
using testing::WithCrLineEnds;

constexpr std::int64_t kNeverParted = std::numeric_limits<std::int64_t>::max();
constexpr int kYear = 2025;

// Cards with photos, dates that do not read, dates not taken, years left
// out, cards without a name and without a date, so that every kind of thing
// a summary counts falls into every part.
std::string AddressBook(int cards) {
  std::string bytes;
  for (int i = 0; i < cards; ++i) {
    bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (i % 7 != 3) bytes += "FN:Kontakt " + std::to_string(i) + "\r\n";
    if (i % 11 != 6) {
      bytes += i % 5 == 2 ? "BDAY:0000\r\n"
                          : "BDAY:19" + std::to_string(50 + i % 50) + "-0" + std::to_string(1 + i % 9) + "-1" +
                                std::to_string(i % 10) + "\r\n";
    }
    if (i % 6 == 1) bytes += "BDAY:1999-12-31\r\n";
    if (i % 9 == 4) {
      bytes += "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2031-0" + std::to_string(1 + i % 9) +
               "-11;0;Einzug;;;;;;;;;;;;\r\n";
    }
    if (i % 4 == 0) bytes += "X-ANNIVERSARY:2001-09-0" + std::to_string(1 + i % 9) + "\r\n";
    bytes += "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n";
    for (int line = 0; line < i % 13; ++line)
      bytes += " QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5\r\n";
    bytes += "END:VCARD\r\n";
  }
  return bytes;
}

std::string ReadFile(const std::string& path, std::int64_t partedFrom, std::size_t parts) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "cannot open " + path;
  const std::string text = ContactSourceText(ContactsOfFile(fd, kYear, partedFrom, parts));
  close(fd);
  return text;
}

std::string ReadPipe(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  std::thread writer([&bytes, in = ends[1]] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t written = write(in, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 7777));
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    close(in);
  });
  const std::string text = ContactSourceText(ContactsOfFile(ends[0], kYear, 1, 4));
  writer.join();
  close(ends[0]);
  return text;
}

TEST(ContactsOfFile, InPartsAsInTurn) {
  const TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    bool formOfTheBook;  // the address book of 300 cards in another form
  };
  // Every card but the first inside one that never ends: no part can be joined.
  const Case cases[] = {
      {"an address book", AddressBook(300), false},
      {"one card around all others", "BEGIN:VCARD\r\nFN:Rahmen\r\n" + AddressBook(40), false},
      // Decoded before card starts are looked for, in every part.
      {"UTF-16 LE", Utf16WithMark(AddressBook(300), true), true},
      {"UTF-16 BE", Utf16WithMark(AddressBook(300), false), true},
      {"CR line ends", WithCrLineEnds(AddressBook(300)), true},
  };
  // Every kind of thing the summary counts is there.
  const std::string book = ReadPipe(AddressBook(300));
  for (const char* none :
       {", undated: 0\n", "unread dates: 0\n", "passed over: 0\n", "years left out: 0\n", "unnamed: 0\n"}) {
    EXPECT_EQ(book.find(none), std::string::npos) << none;
  }
  for (const Case& c : cases) {
    const std::string path = folder.Write("kontakte.vcf", c.bytes);
    const std::string inTurn = ReadPipe(c.bytes);
    ASSERT_NE(inTurn.find("contacts: "), std::string::npos);
    // The same cards as the address book's UTF-8 CR LF form.
    if (c.formOfTheBook) {
      EXPECT_EQ(inTurn, book) << c.name;
    }
    EXPECT_EQ(ReadFile(path, kNeverParted, 4), inTurn) << c.name;
    for (std::size_t parts = 2; parts <= kMostParts; ++parts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(parts) + " parts");
      EXPECT_EQ(ReadFile(path, 1, parts), inTurn);
    }
  }
}

TEST(ContactsOfFile, FromWhereTheFileStands) {
  const TempFolder folder;
  const std::string before = "BEGIN:VCARD\r\nFN:Davor\r\nBDAY:1999-09-09\r\nEND:VCARD\r\n";
  const std::string book = AddressBook(50);
  const std::string path = folder.Write("kontakte.vcf", before + book);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const auto skipped = static_cast<off_t>(before.size());
  ASSERT_EQ(lseek(fd, skipped, SEEK_SET), skipped);
  EXPECT_EQ(ContactSourceText(ContactsOfFile(fd, kYear, 1, 3)), ReadPipe(book));
  close(fd);
}

}  // namespace
}  // namespace tagesblick
