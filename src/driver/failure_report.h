// The one way a failure is shown: its message and place on the console.
#pragma once

#include <string>

#include "console/text_console.h"
#include "text/failure.h"

namespace tagesblick {

// The report's two lines: a line end, then the message, " in Modul ", the
// module padded to eight characters, " an Adresse " and the address.
void WriteFailureReport(TextConsole& console, const Failure& failure);

// The prompt that stands before the key wait at an interactive console.
void WriteKeyPrompt(TextConsole& console);

// The reason of the system call that `failure` records, German, from the
// one errno table: "kein Platz mehr auf dem Gerät" for ENOSPC.
std::string SystemErrorText(const Failure& failure);

// A failure as one line for standard error, for the modes that write the
// list: "tagesblick: geb.kal: Datenträger voll (kein Platz mehr auf dem
// Gerät) in Modul ABLAGE an Adresse 0006:0201", without a line end.
std::string FailureLine(const std::string& name, const Failure& failure);

}  // namespace tagesblick
