#include "driver/platform.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "driver/exit_status.h"
#include "system/read_write.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr long kPauseBeforeKeyNanoseconds = 300'000'000;
// How long the rest of a key may take to follow its first byte: a lone Esc
// ends the wait after this pause.
constexpr int kRestOfKeyMilliseconds = 100;

// What a signal during the key wait needs to put the terminal back.
struct termios gSavedMode;
volatile sig_atomic_t gRestoreColours = 0;

// Puts the terminal back and ends the prompt's line, so that the shell's
// prompt starts on a line of its own.
void RestoreTerminalAndExit(int) {
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  if (gRestoreColours) WriteAllOrError(STDOUT_FILENO, "\x1b[0m");
  WriteAllOrError(STDOUT_FILENO, "\n");
  _exit(kExitFailure);
}

// A byte from the terminal; false at its end or when it refuses.
bool ReadKeyByte(unsigned char& byte) {
  try {
    return ReadSome(STDIN_FILENO, reinterpret_cast<char*>(&byte), 1) == 1;
  } catch (const SystemError&) {
    return false;
  }
}

// The next byte of standard input when it comes within the pause.
bool ReadByteWithin(int milliseconds, unsigned char& byte) {
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  for (;;) {
    const int ready = poll(&input, 1, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) return false;
    return ReadKeyByte(byte);
  }
}

// The bytes after a UTF-8 lead byte, as long as they may still make a valid
// character with it; the first that may not is dropped too.
void DropRestOfCharacter(unsigned char lead) {
  std::string character(1, static_cast<char>(lead));
  unsigned char byte = 0;
  while (Utf8MayContinue(character) && ReadByteWithin(kRestOfKeyMilliseconds, byte)) {
    character += static_cast<char>(byte);
  }
}

// CSI: parameter and intermediate bytes up to a final byte (0x40..0x7E).
// The Linux console writes its F1 to F5 as ESC "[[" and a letter.
void DropRestOfControlSequence() {
  unsigned char byte = 0;
  bool first = true;
  while (ReadByteWithin(kRestOfKeyMilliseconds, byte)) {
    if (first && byte == '[') {
      ReadByteWithin(kRestOfKeyMilliseconds, byte);
      return;
    }
    first = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
}

// Reads what the terminal sent with the key whose first byte was `first`, so
// that none of it is left for the shell: the rest of an escape sequence
// (arrow and function keys), of a key pressed with Alt, or of a UTF-8
// character.
void DropRestOfKey(unsigned char first) {
  if (first != 0x1B) {
    DropRestOfCharacter(first);
    return;
  }
  unsigned char next = 0;
  if (!ReadByteWithin(kRestOfKeyMilliseconds, next)) return;  // Esc alone
  if (next == '[') {
    DropRestOfControlSequence();
  } else if (next == 'O') {  // SS3: one more byte, as in F1 ESC "OP"
    ReadByteWithin(kRestOfKeyMilliseconds, next);
  } else {
    DropRestOfCharacter(next);
  }
}

}  // namespace

std::string ClockDateText() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

TextConsole StandardOutputConsole(bool utf8Text) {
  TextConsole console;
  console.mode = ChooseConsoleMode(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"), utf8Text);
  console.fd = STDOUT_FILENO;
  return console;
}

bool IsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void WaitForKey(bool restoreColours) {
  if (tcgetattr(STDIN_FILENO, &gSavedMode) != 0) return;
  gRestoreColours = restoreColours ? 1 : 0;
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndExit;
  sigemptyset(&restore.sa_mask);
  struct sigaction previous[3];
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &restore, &previous[i]);

  struct termios keyMode = gSavedMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);

  // A key pressed before the prompt could be read must not end the wait.
  const struct timespec pause { 0, kPauseBeforeKeyNanoseconds };
  nanosleep(&pause, nullptr);
  tcflush(STDIN_FILENO, TCIFLUSH);
  unsigned char key = 0;
  if (ReadKeyByte(key)) DropRestOfKey(key);
  // Keys typed in one burst with it ("abc", a paste) are not the shell's.
  tcflush(STDIN_FILENO, TCIFLUSH);

  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
}

}  // namespace tagesblick
