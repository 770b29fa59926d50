// The list as a calendar: a yearly event for every entry that the listing
// shows in every year, the lines left out named with --pruefen's line
// numbers and reasons, and the contacts' events after the list's.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/list_file.h"
#include "ical/calendar_writer.h"
#include "ical/contact_events.h"
#include "text/int16.h"
#include "text/output_bytes.h"

namespace tagesblick {

struct ListExport {
  Int16 currentYear = 0;
  std::time_t stamp = 0;  // DTSTAMP of every event, and LAST-MODIFIED in the stored form
  CalendarForm form = CalendarForm::kFile;
  std::string listName;  // how the summary names the list
  // --kontakte: their dates, sorted, become events too; null without.
  const std::vector<DatedContact>* contacts = nullptr;
  // Takes the calendar's bytes in large pieces, as far as no later line can
  // take an event back; empty: they all stay in the output.
  std::function<void(std::string_view)> writeOut;
};

// Writes the calendar of the list `file` to `calendar` (and on through
// `writeOut`) and returns the summary, without a line end: a line for each of
// the first lines left out, then the counts. Throws Failure where the list
// cannot be read, and what `writeOut` throws.
std::string ExportList(const ListExport& setup, ListFile& file, OutputBytes& calendar);

}  // namespace tagesblick
