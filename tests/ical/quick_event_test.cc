// The quick ways of the calendar export held to the plain ones: the shown
// text put in one pass against AppendShownText, and whole events written
// by CalendarWriter's quick path against its plain path, over a table of
// cases and over entries generated from pieces that reach every branch.
#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "calendar/day_of_year.h"
#include "ical/calendar_writer.h"
#include "ical/content_lines.h"
#include "ical/event_uid.h"
#include "ical/shown_text.h"
#include "text/output_bytes.h"

namespace tagesblick {
namespace {

// Pieces of texts: plain ASCII of several lengths, the escaped characters,
// code page 437 bytes, UTF-8 (valid, overlong, cut short, a C1 control),
// control bytes and colour sequences.
const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "A",
      "Anna ",
      "Geburtstag von ",
      "Tante Opa Tante Emil ",
      ",",
      ";",
      "\\",
      "\x84",
      "\x81\x94",
      "\xE1",
      "\xFF",
      "\x7F",
      "\x01",
      "\t",
      " ",
      "\u00e4",
      "\U0001F382",
      "\xC0\xAF",
      "\xE2\x82",
      "\xC2\x85",
      "\x1b[31m",
      "\x1b[0m",
      "\x1b[",
      "x123456789012345678901234567890",
  };
  return pieces;
}

std::string GeneratedText(std::mt19937& random) {
  const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 9)(random);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += Pieces()[std::uniform_int_distribution<std::size_t>(0, Pieces().size() - 1)(random)];
  }
  return text;
}

void ExpectShownAlike(const std::string& bytes) {
  SCOPED_TRACE(testing::PrintToString(bytes));
  std::string plain;
  AppendShownText(plain, bytes);
  std::vector<char> room(ShownTextRoom(bytes.size()));
  bool mayEscape = false;
  char* const end = PutShownText(room.data(), bytes, mayEscape);
  if (bytes.find('\x1b') != std::string::npos) {
    EXPECT_EQ(end, nullptr);
    return;
  }
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(room.data(), static_cast<std::size_t>(end - room.data())), plain);
  if (!mayEscape) {
    EXPECT_EQ(EscapedText(plain), plain);
  }
}

TEST(PutShownText, AsAppendShownText) {
  // Each length around one and two words of eight and sixteen bytes, with
  // the odd byte at each place.
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const char* odd : {"\x84", ",", "\u00e4", "\x01", "\x1b[1m"}) {
        std::string bytes(length, 'a');
        ExpectShownAlike(bytes.insert(at, odd));
      }
    }
  }
  std::mt19937 random(16);
  for (int i = 0; i < 3000; ++i) ExpectShownAlike(GeneratedText(random));
}

using BeginEvent = bool (CalendarWriter::*)(const CalendarEntry&);

std::string Calendar(BeginEvent begin, CalendarForm form, const std::vector<CalendarEntry>& entries,
                     const std::vector<std::string>& notes) {
  OutputBytes out;
  CalendarWriter writer(out, "20260102T030405Z", 2026, form);
  writer.Begin();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    writer.AddNote(notes[i]);  // before the first event it belongs to none
    (writer.*begin)(entries[i]);
    if (i % 3 == 0) writer.AddNote(notes[i]);
  }
  writer.End();
  return std::string(out.View());
}

TEST(CalendarWriter, QuickEventsAsPlainOnes) {
  std::mt19937 random(2026);
  const Int16 birthYears[] = {0, -5, 1, 42, 999, 1000, 1958, 1980, 2000, 2024, 2026, 2027, 9999, 10000, 32767};
  // Written dates of every rule form, in order: plain dates, the end of
  // February counted back, days of the year with their start moved, and the
  // year's last day.
  struct Written {
    Int16 day, month;
  };
  const Written dates[] = {{1, 1},  {3, 1},  {0, 2},  {28, 2}, {-9, 3},  {-1, 3},  {0, 3},   {29, 2}, {60, 1},
                           {90, 0}, {1, 3},  {30, 2}, {31, 2}, {32, 2},  {99, 0},  {99, 1},  {31, 4}, {99, 2},
                           {17, 5}, {31, 6}, {1, 9},  {3, 10}, {31, 11}, {24, 12}, {30, 12}, {31, 12}};
  std::vector<std::string> texts;
  std::vector<std::string> notes;
  const char* const anniversaries[] = {"Hochzeitstag ", "Jahrestag ", "Ereignis ", "Goldene Hochzeit ", "Tag "};
  for (int i = 0; i < 4000; ++i) {
    std::string text = GeneratedText(random);
    if (i % 7 == 0) text.insert(0, anniversaries[static_cast<std::size_t>(i / 7) % std::size(anniversaries)]);
    texts.push_back(text);
    notes.push_back(GeneratedText(random));
  }
  texts.push_back(std::string(kQuickTextBytes, 'q'));
  texts.push_back(std::string(kQuickTextBytes + 1, 'q'));
  texts.push_back(std::string(67, 'w'));  // with " (*1958)" the line is full: 75 octets
  texts.push_back(std::string(68, 'w'));
  texts.push_back("Jahrestag" + std::string(54, 'w'));  // with " (seit 1958)" full
  texts.push_back("Jahrestag" + std::string(55, 'w'));
  // The longest summary the quick way takes: box drawing characters of
  // three bytes each, and the anniversary's year.
  texts.push_back(std::string(kQuickTextBytes - 3, '\xC4') + "tag");
  notes.resize(texts.size());
  std::vector<CalendarEntry> entries;
  std::size_t date = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The dates one after another, sometimes days that make no rule; alike
    // texts on one day now and then.
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind < 2) date = (date + 1) % std::size(dates);
    CalendarEntry entry;
    entry.day = dates[date].day;
    entry.month = dates[date].month;
    entry.commonDay = DayOfYear(2023, entry.month, entry.day);
    entry.leapDay = DayOfYear(2024, entry.month, entry.day);
    if (kind == 8) entry.leapDay = 0;
    if (kind == 9) entry.leapDay = static_cast<Int16>(entry.commonDay + 5);
    entry.birthYear = birthYears[std::uniform_int_distribution<std::size_t>(0, std::size(birthYears) - 1)(random)];
    if (i >= 4000) entry.birthYear = 1958;
    entry.text = texts[i];
    // An entry exactly like the one before: its UID is counted on.
    if (kind == 7 && !entries.empty() && entries.back().leapDay == entry.leapDay) entry = entries.back();
    entries.push_back(entry);
  }
  // Twelve alike on one day: counts of two digits.
  for (int i = 0; i < 12; ++i) entries.push_back(entries.back());
  notes.resize(entries.size());
  for (const CalendarForm form : {CalendarForm::kFile, CalendarForm::kStoredItems}) {
    SCOPED_TRACE(form == CalendarForm::kFile ? "file" : "stored items");
    const std::string quick = Calendar(&CalendarWriter::BeginEvent, form, entries, notes);
    const std::string plain = Calendar(&CalendarWriter::BeginPlainEvent, form, entries, notes);
    ASSERT_GT(plain.size(), 4000U * 150);
    ASSERT_NE(plain.find("-13@tagesblick"), std::string::npos);  // the alike entries were counted
    // The first difference, with some context, rather than two huge strings.
    std::size_t at = 0;
    while (at < quick.size() && at < plain.size() && quick[at] == plain[at]) ++at;
    const std::size_t from = at < 200 ? 0 : at - 200;
    EXPECT_EQ(quick.substr(from, 400), plain.substr(from, 400)) << "from byte " << from;
    EXPECT_EQ(quick.size(), plain.size());
  }
}

// The hash as its comment defines it: one step a word of eight bytes, the
// last bytes lowest first, then mixed; reckoned here a byte at a time.
std::uint64_t HashByBytes(std::string_view bytes, std::uint64_t seed) {
  const auto step = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15;
    return hash ^ (hash >> 32);
  };
  const auto word = [bytes](std::size_t from, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = from + count; i-- > from;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  std::uint64_t hash = step(seed, bytes.size());
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) hash = step(hash, word(at, 8));
  hash = step(hash, word(at, bytes.size() - at));
  hash ^= hash >> 31;
  hash *= 0xBF58476D1CE4E5B9;
  return hash ^ (hash >> 29);
}

TEST(TextHash, AsReckonedByteByByte) {
  std::string bytes;
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(TextHash(bytes, 0x00030001), HashByBytes(bytes, 0x00030001));
    bytes += static_cast<char>(0x41 + 37 * length);  // some bytes above 127 too
  }
}

TEST(EventUids, KeyInHexadecimal) {
  const std::uint64_t keys[] = {1, 0x0123456789ABCDEF, 0xFEDCBA9876543210, 0xFFFFFFFFFFFFFFFF, 0x00000000A0000009};
  EventUids uids;
  for (const std::uint64_t key : keys) {
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016" PRIx64, key);
    std::string uid;
    uids.Append(uid, 7, key);
    EXPECT_EQ(uid, std::string("007-") + hex.data() + "@tagesblick");
  }
}

}  // namespace
}  // namespace tagesblick
