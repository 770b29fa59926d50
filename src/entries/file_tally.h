// What only a list file's whole bytes tell the check, gathered in one pass
// over them before its lines are read: the judgement of its encoding, its
// lines as an editor counts them, and the lines behind a byte 26, which the
// reader never reaches.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "entries/list_encoding.h"

namespace tagesblick {

// A byte that a line of nothing but blanks may hold.
inline bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }

struct FileTally {
  EncodingJudgement encoding;  // of every line cut at LF, a byte order mark before the first left out
  std::size_t lineEnds = 0;    // LFs
  std::size_t size = 0;
  char lastByte = '\n';
  std::string line;                       // the line that goes on into the next piece
  bool lineHoldsHigh = false;             // ... holds a byte above 127 already: it is judged at its end
  std::optional<std::size_t> byte26Line;  // the editor's line of the first byte 26
  std::size_t lostLines = 0;              // lines after it that hold more than blanks
  bool pieceHeld = false;                 // the line after it so far holds more than blanks

  std::size_t EditorLines() const { return lineEnds + (size == 0 || lastByte == '\n' ? 0 : 1); }
};

// Takes the file's next bytes, in pieces of any size: 64 at a time, and
// only the lines that hold a byte above 127 one by one.
void TallyBytes(FileTally& tally, std::string_view bytes);

// TallyBytes as on a machine without AVX2: 16 bytes at a time.
void TallyBytesWithoutAvx2(FileTally& tally, std::string_view bytes);

// TallyBytes' plain twin: every line cut and judged by itself.
void TallyBytesByLines(FileTally& tally, std::string_view bytes);

// After the last piece, by either.
void FinishTally(FileTally& tally);

}  // namespace tagesblick
