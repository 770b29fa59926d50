#include "ical/shown_text.h"

#include "console/code_page_437.h"
#include "console/print_coloured.h"
#include "text/failure.h"

namespace tagesblick {

void AppendShownText(std::string& shown, std::string_view bytes, TextConsole& scratch) {
  if (bytes.find('\x1b') == std::string_view::npos) {
    AppendShownAsUtf8(shown, bytes);
    return;
  }
  scratch.output.Clear();
  std::size_t lineEnd = kPlainLineEnd.size();
  try {
    PrintColoured(scratch, ColouredText(bytes));
  } catch (const Failure&) {
    lineEnd = 0;  // the characters before the refused code stand, with no line end
  }
  const std::string_view visible = scratch.output.View();
  AppendShownAsUtf8(shown, visible.substr(0, visible.size() - lineEnd));
}

TextConsole ScratchConsole() {
  TextConsole console;
  console.mode = ConsoleMode::kPlain;
  console.fd = -1;
  return console;
}

}  // namespace tagesblick
