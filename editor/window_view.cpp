// Window drawing: the frame, every row, or only what changed since the last drawing.
#include "editor/window_view.hpp"

#include <algorithm>
#include <cstring>

#include "editor/window_memory.hpp"
#include "screen/raised_frame.hpp"

namespace {

// A window's frame draws through its output stream.
class StreamFrameOutput final : public FrameOutput {
 public:
  explicit StreamFrameOutput(TerminalOutput& stream) : output(stream) {}
  void setColor(uint8_t attribute) override { output.setColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { output.gotoXY(column, row); }
  void putChar(uint8_t character) override { output.putChar(static_cast<char>(character)); }
  void putString(const char* text) override { output.putString(text); }

 private:
  TerminalOutput& output;
};

constexpr uint16_t QuoteColumns = 11;  // a '>' in one of these first columns quotes a row

bool IsQuoted(const char* row, uint16_t width) {
  for (uint16_t column = 0; column < QuoteColumns && column < width && row[column] != '\0'; ++column) {
    if (row[column] == '>') return true;
  }
  return false;
}

// What a row image holds for a character of the text: the screen acts on a carriage return,
// a line feed or a form feed (moving the cursor, clearing the screen), so a text that holds
// one (a message file written elsewhere, a replacement) shows a blank there instead.
char ShownCharacter(char character) {
  return character == '\r' || character == '\n' || character == '\f' ? ' ' : character;
}

}  // namespace

// The rendering's view of the row scan: the characters of the rows from the top row on, each
// into its row image, and a moved word from one image to the next.
struct WindowView::RowFiller {
  WindowView& view;
  uint32_t topRow;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    const uint32_t row = scan.row() - topRow;
    if (end.kind == RowEnd::Wrap) {
      char* moved = view.images[row] + view.areaWidth - end.moved;
      if (row + 1 < view.areaHeight) std::memcpy(view.images[row + 1], moved, end.moved);
      std::memset(moved, ' ', end.moved);
    }
    return row + 1 < view.areaHeight;
  }
  void shows(uint32_t row, uint16_t column, char character) {
    view.images[row - topRow][column] = ShownCharacter(character);
  }
};

WindowView::~WindowView() { releaseRows(); }

bool WindowView::place(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom) {
  releaseRows();
  areaLeft = newLeft;
  areaTop = newTop;
  areaWidth = static_cast<uint16_t>(newRight - newLeft + 1);
  areaHeight = static_cast<uint16_t>(newBottom - newTop + 1);
  images = WindowAllocateArray<char*>(areaHeight);
  shown = WindowAllocateArray<char*>(areaHeight);
  bool allocated = images != nullptr && shown != nullptr;
  for (uint32_t row = 0; row < areaHeight; ++row) {
    if (images != nullptr) {
      images[row] = WindowAllocateArray<char>(areaWidth + 1u);
      allocated = allocated && images[row] != nullptr;
    }
    if (shown != nullptr) {
      // Empty at first, so that the first refresh rewrites every row.
      shown[row] = WindowAllocateArray<char>(areaWidth + 1u);
      if (shown[row] != nullptr) std::memset(shown[row], 0, areaWidth + 1u);
      allocated = allocated && shown[row] != nullptr;
    }
  }
  return allocated;
}

void WindowView::releaseRows() {
  for (uint32_t row = 0; row < areaHeight; ++row) {
    if (images != nullptr) WindowRelease(images[row]);
    if (shown != nullptr) WindowRelease(shown[row]);
  }
  WindowRelease(images);
  WindowRelease(shown);
  images = nullptr;
  shown = nullptr;
}

bool WindowView::hasRows() const {
  if (images == nullptr || shown == nullptr) return false;
  for (uint32_t row = 0; row < areaHeight; ++row) {
    if (images[row] == nullptr || shown[row] == nullptr) return false;
  }
  return true;
}

void WindowView::blankImages() {
  for (uint32_t row = 0; row < areaHeight; ++row) {
    std::memset(images[row], ' ', areaWidth);
    images[row][areaWidth] = '\0';
  }
}

void WindowView::render(const RowLayout& rows, const WindowText& text) {
  blankImages();
  if (!text.exists() || rows.topRowStart() > text.length()) return;
  RowFiller filler{*this, rows.topTextRow()};
  rows.scanShownRows(text, filler);
}

uint8_t WindowView::rowColor(const char* image) const {
  return quoteColor && IsQuoted(image, areaWidth) ? *quoteColor : rowTextColor;
}

// The colour is sent only when it switches between written rows; a row whose colour turned
// is written whole, since its unchanged columns change colour too.
void WindowView::writeRows(bool everyRow) {
  output.setColor(rowTextColor);
  uint8_t current = rowTextColor;
  for (uint16_t row = 0; row < areaHeight; ++row) {
    uint16_t first = 0;
    auto last = static_cast<uint16_t>(areaWidth - 1);
    const uint8_t color = rowColor(images[row]);
    if (!everyRow) {
      if (!changedSpan(row, first, last)) continue;
      if (color != rowColor(shown[row])) {
        first = 0;
        last = static_cast<uint16_t>(areaWidth - 1);
      }
    }
    if (color != current) output.setColor(color);
    current = color;
    writeRowSpan(row, first, last);
  }
}

// Columns first..last bound what differs between row image and shown row; false if nothing.
bool WindowView::changedSpan(uint16_t row, uint16_t& first, uint16_t& last) const {
  const char* image = images[row];
  const char* now = shown[row];
  if (std::strcmp(image, now) == 0) return false;
  first = 0;
  while (first < areaWidth && image[first] == now[first]) ++first;
  last = areaWidth;
  while (last >= 1 && image[last] == now[last]) --last;
  return true;
}

// Writes columns first..last of a row image; the row image is cut short for the write only.
void WindowView::writeRowSpan(uint16_t row, uint16_t first, uint16_t last) {
  char* image = images[row];
  const char following = image[last + 1];
  image[last + 1] = '\0';
  output.gotoXY(static_cast<int16_t>(areaLeft + first), static_cast<int16_t>(areaTop + row));
  output.putString(image + first);
  image[last + 1] = following;
}

void WindowView::drawFrame() {
  const FrameCharacters* characters = FrameStyleCharacters(style);
  if (characters == nullptr) return;
  const RaisedFrame frame{areaLeft,
                          areaTop,
                          static_cast<int16_t>(areaLeft + areaWidth - 1),
                          static_cast<int16_t>(areaTop + areaHeight - 1),
                          lightColor,
                          shadowColor,
                          padded};
  StreamFrameOutput stream(output);
  DrawRaisedFrame(frame, *characters, stream);
}

void WindowView::placeCursor(uint16_t column, uint16_t row) {
  const int32_t x = std::min<int32_t>(areaLeft + areaWidth - 1, areaLeft + column);
  const int32_t y = std::min<int32_t>(areaTop + areaHeight - 1, areaTop + row);
  output.gotoXY(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void WindowView::commitRows() {
  if (!hasRows()) return;
  for (uint32_t row = 0; row < areaHeight; ++row) std::memcpy(shown[row], images[row], areaWidth + 1u);
}

void WindowView::clearArea() {
  if (!hasRows()) return;
  blankImages();
  for (uint16_t row = 0; row < areaHeight; ++row) {
    output.gotoXY(areaLeft, static_cast<int16_t>(areaTop + row));
    output.putString(images[row]);
  }
}

std::string WindowView::invariantViolation() const {
  for (uint32_t row = 0; row < areaHeight; ++row) {
    if (std::strlen(images[row]) != areaWidth) return "row image not exactly width long";
  }
  return "";
}
