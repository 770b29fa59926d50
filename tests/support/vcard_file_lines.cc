/*
 * Feeds all bytes to one reader, finishes it with the same sink and returns the lines gathered in
 * order.
 */
#include "support/vcard_file_lines.h"

namespace tagesblick::testing {

std::vector<VcardLine> VcardLines(std::string_view bytes) {
  std::vector<VcardLine> lines;
  VcardLineReader reader;
  const VcardLineSink sink = [&lines](const VcardLine& line) { lines.push_back(line); };
  FeedVcardBytes(reader, bytes, sink);
  FinishVcardBytes(reader, sink);
  return lines;
}

}  // namespace tagesblick::testing
