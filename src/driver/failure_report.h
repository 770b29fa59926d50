// How failures are shown: the listing's report on the console, and the one-line
// messages of the keeper's modes on standard error.
#pragma once

#include <string>

#include "console/text_console.h"
#include "system/system_error.h"
#include "text/failure.h"

namespace tagesblick {

// The report's two lines: a line end, then the message, " in Modul ", the
// module padded to eight characters, " an Adresse " and the address.
void WriteFailureReport(TextConsole& console, const Failure& failure);

// The prompt that stands before the key wait at an interactive console.
void WriteKeyPrompt(TextConsole& console);

// A failure of a keeper's mode (--pruefen, --sortieren, --vcard, --ics) as
// one line for standard error, without a line end: "tagesblick: PATH: what
// happened (why); what stays", such as "tagesblick: geb.kal: nicht
// geschrieben (kein Platz mehr auf dem Gerät); geb.kal ist unverändert".
// `stays` empty: the line ends after the reason.
std::string KeeperFailureLine(const std::string& path, const Failure& failure, const std::string& stays = {});

// The same for a refused system call: "tagesblick: Standardausgabe: nicht
// geschrieben (kein Platz mehr auf dem Gerät)". A stream is named
// Standardeingabe or Standardausgabe; the reason comes from the one errno
// table, with the folder where it is the cause.
std::string KeeperFailureLine(const SystemError& failure, const std::string& stays = {});

// "tagesblick: PATH: what happened (why); what stays", without a line end;
// `stays` empty: no "; ..." part.
std::string KeeperLine(const std::string& path, const std::string& happened, const std::string& why,
                       const std::string& stays = {});

}  // namespace tagesblick
