// The calendar writer over any text. A text as the export makes it (each
// line of the input as the terminal shows it, joined by line feeds) written
// as a TEXT value: every physical line ends in CR LF, holds at most 75
// octets and is valid UTF-8, and unfolding and unescaping give the text
// back. The input as an entry's raw text and note, through the whole event
// writer: the same line properties, and the same bytes by the writer's
// quick way and its plain way.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "ical/calendar_writer.h"
#include "ical/content_lines.h"
#include "text/code_page_437.h"
#include "text/output_bytes.h"
#include "text/utf8.h"

namespace tagesblick::fuzz {
namespace {

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void CheckLines(std::string_view written) {
  while (!written.empty()) {
    const std::size_t end = written.find("\r\n");
    Check(end != std::string_view::npos, "every line ends in CR LF");
    const std::string_view line = written.substr(0, end);
    Check(line.size() <= kContentLineOctets, "at most 75 octets a line");
    Check(line.find_first_of("\r\n") == std::string_view::npos, "no other line break");
    Check(IsValidUtf8(line), "every line valid UTF-8");
    written.remove_prefix(end + 2);
  }
}

void CheckTextValue(std::string_view input) {
  std::string text;
  for (std::size_t at = 0;;) {
    const std::size_t end = input.find('\n', at);
    AppendShownAsUtf8(text, input.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    text += '\n';
    at = end + 1;
  }
  OutputBytes out;
  ContentLines lines(out);
  lines.Begin("DESCRIPTION:");
  lines.AppendText(text);
  lines.End();
  CheckLines(out.View());
  const std::string unfolded = UnfoldedLines(out.View());
  Check(unfolded.starts_with("DESCRIPTION:") && unfolded.ends_with("\r\n"), "one content line");
  std::string back;
  Check(UnescapedIcalText(std::string_view(unfolded).substr(12, unfolded.size() - 14), back), "valid escapes");
  Check(back == text, "unfolding and unescaping give the text back");
}

std::string Event(std::string_view input, bool quick) {
  OutputBytes out;
  CalendarWriter writer(out, "20260101T000000Z", 2026);
  writer.Begin();
  CalendarEntry entry;
  entry.commonDay = 60;
  entry.leapDay = 60;
  entry.day = 29;
  entry.month = 2;
  entry.birthYear = 1980;
  entry.text = input;
  Check(quick ? writer.BeginEvent(entry) : writer.BeginPlainEvent(entry), "an event for days of one date");
  writer.AddNote(input);
  writer.AddNote(input.substr(input.size() / 2));
  writer.End();
  return std::string(out.View());
}

void CheckEvent(std::string_view input) {
  const std::string written = Event(input, true);
  CheckLines(written);
  Check(written == Event(input, false), "the quick way gives the plain way's bytes");
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  tagesblick::fuzz::CheckTextValue(input);
  tagesblick::fuzz::CheckEvent(input);
  return 0;
}
