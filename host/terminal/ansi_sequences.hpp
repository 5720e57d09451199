// SPDX-License-Identifier: MIT
// The shortest ANSI sequences that change a terminal's attribute and cursor position, for
// terminals with only cursor positioning, relative moves and colour (every BBS terminal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a terminal's cursor is, 1-based; unknown after the terminal may have wrapped.
struct CursorPlace {
  int column = 1;
  int row = 1;
  bool known = false;
};

// SGR from the terminal's attribute (nothing: unknown) to a PC attribute: colours through the
// PC-to-ANSI map, bright foreground as bold, blink as 5; leaving bold or blink resets first,
// and after a reset both colours are named, so no cell is left to the terminal's defaults.
std::string SelectGraphicRendition(std::optional<uint8_t> from, uint8_t to);

// The shortest bytes that take the cursor from `from` to (column, row). A LF is used only
// after a CR or where the move ends in column 1, so that a connection that turns LF into
// CR LF still lands where it should.
std::string CursorMove(const CursorPlace& from, int column, int row);
