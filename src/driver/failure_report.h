// The one way a failure is shown: its message and place on the console.
#pragma once

#include "console/text_console.h"
#include "text/failure.h"

namespace tagesblick {

// The report's two lines: a line end, then the message, " in Modul ", the
// module padded to eight characters, " an Adresse " and the address.
void WriteFailureReport(TextConsole& console, const Failure& failure);

// The prompt that stands before the key wait at an interactive console.
void WriteKeyPrompt(TextConsole& console);

}  // namespace tagesblick
