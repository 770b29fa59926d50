/*
 * Turns the two enumerations of a failure into fixed text. One switch maps an error number to its
 * message; another maps a place to a module and address pair, and the two public accessors each
 * take one half of it. Nothing is stored or allocated: the results are views of string literals,
 * so they stay valid for the whole run and a report can still be built when memory has run out.
 */
#include "text/failure.h"

namespace tagesblick {

// The switch has no default, so a compiler can warn when a new enumerator lacks a case; a number
// outside the enumeration reaches the text after the switch.
std::string_view FailureMessage(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall: return "Unzul\x84ssiger Funktionsaufruf";
    case ErrorNumber::kOverflow:
      // The literal is split because a hex escape takes every hex digit that follows: joined,
      // "\x9Abe" would be read as a single escape. The other messages need no split, as the letter
      // after their escape (s, g, t or r) is no hex digit.
      return "\x9A"
             "berlauf";
    case ErrorNumber::kTypeMismatch: return "Unvertr\x84gliche Datentypen";
    case ErrorNumber::kOutOfStringSpace: return "Platz f\x81r Zeichenkette nicht ausreichend";
    case ErrorNumber::kDeviceIoError: return "Fehler bei Ger\x84te-E/A";
    case ErrorNumber::kDiskFull: return "Datentr\x84ger voll";
    case ErrorNumber::kFileNotFound: return "Datei nicht gefunden";
    case ErrorNumber::kInputPastEnd: return "Eingabe nach Dateiende";
    case ErrorNumber::kPermissionDenied: return "Zugriff nicht gestattet";
    case ErrorNumber::kPathFileAccessError: return "Pfad-/Datei-Zugriffsfehler";
    case ErrorNumber::kPathNotFound: return "Pfad nicht gefunden";
  }
  return "Unbekannter Fehler";
}

namespace {

struct PlaceCode {
  std::string_view module;
  std::string_view address;
};

// Addresses: subsystem (0001 driver, 0002 calendar, 0003 list file,
// 0004 console, 0005 text helpers, 0006 rewriting the list) ":" operation (high byte) and step.
PlaceCode CodeOf(FailurePlace place) {
  // Addresses are spelled out, not computed from the enumerator's position, so reordering
  // FailurePlace changes no report. For example, kReplaceList gives "0006:0401": subsystem 6,
  // operation 04, step 01.
  switch (place) {
    case FailurePlace::kArgumentRounding: return {"TREIBER", "0001:0101"};
    case FailurePlace::kClockDateRounding: return {"TREIBER", "0001:0202"};
    case FailurePlace::kOutOfMemory: return {"TREIBER", "0001:0F01"};
    case FailurePlace::kDayOfYearRange: return {"KALENDER", "0002:0205"};
    case FailurePlace::kOpenListFile: return {"LISTE", "0003:0101"};
    case FailurePlace::kLockListFile: return {"LISTE", "0003:0102"};
    case FailurePlace::kReadListFile: return {"LISTE", "0003:0204"};
    case FailurePlace::kListFieldRounding: return {"LISTE", "0003:0206"};
    case FailurePlace::kColourCodeRounding: return {"KONSOLE", "0004:0104"};
    case FailurePlace::kNumberValueOverflow: return {"TEXT", "0005:0104"};
    case FailurePlace::kNumberIntegerMark: return {"TEXT", "0005:0105"};
    case FailurePlace::kNumberLongMark: return {"TEXT", "0005:0106"};
    case FailurePlace::kLockListForWrite: return {"ABLAGE", "0006:0101"};
    case FailurePlace::kReadListForWrite: return {"ABLAGE", "0006:0102"};
    case FailurePlace::kCreateListFolder: return {"ABLAGE", "0006:0103"};
    case FailurePlace::kListNotAFile: return {"ABLAGE", "0006:0104"};
    case FailurePlace::kUntrustedListLink: return {"ABLAGE", "0006:0105"};
    case FailurePlace::kWriteNewList: return {"ABLAGE", "0006:0201"};
    case FailurePlace::kSyncNewList: return {"ABLAGE", "0006:0202"};
    case FailurePlace::kKeepBackup: return {"ABLAGE", "0006:0301"};
    case FailurePlace::kReplaceList: return {"ABLAGE", "0006:0401"};
    case FailurePlace::kSyncListFolder: return {"ABLAGE", "0006:0402"};
    case FailurePlace::kListChangedMeanwhile: return {"ABLAGE", "0006:0403"};
    case FailurePlace::kNewListUnsure: return {"ABLAGE", "0006:0404"};
    case FailurePlace::kMoveListLines: return {"ABLAGE", "0006:0501"};
  }
  return {"?", "0000:0000"};
}

}  // namespace

std::string_view FailureModule(FailurePlace place) { return CodeOf(place).module; }

std::string_view FailureAddress(FailurePlace place) { return CodeOf(place).address; }

}  // namespace tagesblick
