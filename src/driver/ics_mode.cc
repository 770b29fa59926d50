#include "driver/ics_mode.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "contacts/contact_days.h"
#include "contacts/contact_folder.h"
#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "entries/list_file.h"
#include "ical/calendar_writer.h"
#include "ical/contact_events.h"
#include "ical/folder_export.h"
#include "ical/list_export.h"
#include "system/errno_text.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"
#include "text/failure.h"
#include "text/output_bytes.h"
#include "text/standard_input.h"

namespace tagesblick {
namespace {

// The list file's last change, so that an unchanged list exports to the
// same bytes; the time of the run for standard input.
std::time_t StampTime(const ListFile& file, const IcsSetup& setup) {
  if (setup.listFilePath == kStandardInputPath || file.fd < 0) return setup.runTime;
  try {
    return StatusOf(file.fd).st_mtime;
  } catch (const SystemError&) {
    return setup.runTime;
  }
}

// The contacts of --kontakte, sorted; `lines` gets a line for each path
// that could not be read whole. False when a path could not be read at
// all: a calendar without its contacts would take their events away.
bool ReadContactsToExport(const IcsSetup& setup, ContactDates& dates, std::string& lines) {
  bool wholePathsRead = true;
  for (const std::string& path : setup.contactPaths) {
    const ContactPath read = ReadContactPath(path, dates, setup.currentYear);
    const std::optional<UnreadCards> unread = UnreadCardsOf(read);
    if (!unread) continue;
    lines += "tagesblick: " + ContactPathFailureText(read, *unread);
    if (read.failure) {
      wholePathsRead = false;
      lines += "; kein Kalender geschrieben";
    }
    lines += "\n";
  }
  SortContactDates(dates);
  return wholePathsRead;
}

// The contacts' dates as the calendar takes them; their texts stay in
// `dates`.
std::vector<DatedContact> DatesToExport(const ContactDates& dates) {
  std::vector<DatedContact> events;
  events.reserve(dates.dates.size());
  for (const ContactDay& date : dates.dates) events.push_back({date.day, date.month, date.year, date.text});
  return events;
}

}  // namespace

ModeResult RunIcs(const IcsSetup& setup) {
  const bool toFolder = !setup.folderPath.empty();
  OutputBytes calendar;
  ListFile file;
  Failure failure{ErrorNumber::kOutOfStringSpace, FailurePlace::kOutOfMemory};
  bool exported = false;
  ContactDates contacts;
  std::vector<DatedContact> contactEvents;
  std::string contactLines;  // of paths that could not be read whole
  std::string summary;
  try {
    ListExport exporting;
    if (!setup.contactPaths.empty()) {
      if (!ReadContactsToExport(setup, contacts, contactLines)) return {kExitFailure, contactLines};
      contactEvents = DatesToExport(contacts);
      exporting.contacts = &contactEvents;
    }
    file = setup.listFilePath == kStandardInputPath ? ListFileFromStream(setup.streams.input)
                                                    : OpenListFile(setup.listFilePath, setup.lockWait);
    exporting.currentYear = setup.currentYear;
    // A folder takes only the events that changed, stamped with the time
    // they did.
    exporting.stamp = toFolder ? setup.runTime : StampTime(file, setup);
    exporting.form = toFolder ? CalendarForm::kStoredItems : CalendarForm::kFile;
    exporting.listName = InputName(setup.listFilePath);
    if (!toFolder) exporting.writeOut = [&setup](std::string_view bytes) { WriteAll(setup.streams.output, bytes); };
    summary = ExportList(exporting, file, calendar);
    exported = true;
  } catch (const Failure& raised) {
    failure = raised;
  } catch (const std::bad_alloc&) {
  } catch (const SystemError& output) {
    // The calendar could not be written: what went out stays, no summary.
    CloseListFile(file);
    return {kExitFailure, KeeperFailureLine(output) + "\n"};
  }
  CloseListFile(file);
  if (!exported) {
    return {kExitFailure,
            KeeperFailureLine(InputName(setup.listFilePath), failure, "kein Kalender geschrieben") + "\n"};
  }
  // A card that could not be read is named after the summary, and fails
  // the run as it fails the listing.
  const int done = contactLines.empty() ? kExitSuccess : kExitFailure;
  if (!toFolder) return {done, summary + "\n" + contactLines};
  try {
    const FolderCounts counts = WriteCalendarFolder(setup.folderPath, calendar.View());
    return {done, summary + "; " + setup.folderPath + ": " + FolderCountsText(counts) + "\n" + contactLines};
  } catch (const SystemError& error) {
    return {kExitFailure, CalendarFolderFailureLine(error) + "\n"};
  } catch (const std::bad_alloc&) {
    return {kExitFailure, "tagesblick: " + setup.folderPath + ": nicht geschrieben (" + ErrnoText(ENOMEM) + ")\n"};
  }
}

}  // namespace tagesblick
