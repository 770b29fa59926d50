/*
 * Writes a ContactSource out as lines of text, the totals first, then the entries in their stored
 * order, then the four groups of problems.
 */
#include "support/contact_source_text.h"

namespace tagesblick::testing {
namespace {

// The count comes from its own field and not from the length of the list, so a reading that counts
// differently shows even when the named problems agree.
void AddProblems(std::string& text, const char* kind, const NamedProblems& problems) {
  text += std::string(kind) + ": " + std::to_string(problems.count) + "\n";
  for (const NamedProblem& problem : problems.named) {
    text += "  line " + std::to_string(problem.line) + ": " + problem.shown + "\n";
  }
}

}  // namespace

std::string ContactSourceText(const ContactSource& source) {
  std::string text =
      "contacts: " + std::to_string(source.contacts) + ", undated: " + std::to_string(source.undated) + "\n";
  for (const ContactEntry& entry : source.entries) {
    text += std::to_string(entry.day) + "." + std::to_string(entry.month) + "." + std::to_string(entry.year) +
            " line " + std::to_string(entry.line) + ": " + entry.text + "\n";
  }
  AddProblems(text, "unread dates", source.unreadDates);
  AddProblems(text, "passed over", source.passedOver);
  AddProblems(text, "years left out", source.yearsLeftOut);
  AddProblems(text, "unnamed", source.unnamed);
  return text;
}

}  // namespace tagesblick::testing
