// SPDX-License-Identifier: MIT
#include "base/dos_text_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.hpp"

struct ConversionCase {
  const char* text;   // in memory
  const char* bytes;  // on disk
};

// Every newline is a CR LF pair on disk and back; a CR that is not before a LF is kept both ways.
TEST(DosText, NewlinesAreCrLfOnDiskBothWays) {
  const ConversionCase cases[] = {
      {.text = "", .bytes = ""},
      {.text = "one\ntwo\n", .bytes = "one\r\ntwo\r\n"},
      {.text = "\n\n", .bytes = "\r\n\r\n"},
      {.text = "no break", .bytes = "no break"},
      {.text = "lone\rCR", .bytes = "lone\rCR"},
      {.text = "CR at the end\r", .bytes = "CR at the end\r"},
      {.text = "\r\n", .bytes = "\r\r\n"},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DosBytesFromText(c.text), c.bytes);
    EXPECT_EQ(TextFromDosBytes(c.bytes), c.text);
  }
  EXPECT_EQ(TextFromDosBytes("a bare\nLF"), "a bare\nLF");
}

// Lines as a line-reading call with a small buffer takes them: at most size - 1 characters,
// a pair that falls across the file's read blocks still one newline, a CR at the end kept.
TEST(DosTextFile, ReadsLinesAsTextWhateverTheBlocks) {
  ScratchDirectory scratch;
  const std::string path = scratch.path("LIST.TXT");
  const std::string acrossBlocks(4095, 'x');
  ASSERT_TRUE(WriteBytes(path, acrossBlocks + "\r\n" + std::string(45, 'y') + "\r\nlast\r"));
  DosTextFile file(path.c_str(), DosTextFile::Mode::Read);
  ASSERT_TRUE(file.isOpen());
  std::vector<char> buffer(5000);
  std::vector<std::string> lines;
  for (size_t size : {buffer.size(), size_t{40}, buffer.size(), buffer.size()}) {
    if (!file.readLine(buffer.data(), size)) break;
    lines.emplace_back(buffer.data());
  }
  const std::vector<std::string> expected = {acrossBlocks + "\n", std::string(39, 'y'), "yyyyyy\n", "last\r"};
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(file.readLine(buffer.data(), buffer.size()));
}

TEST(DosTextFile, AppendsTextAsCrLfLines) {
  ScratchDirectory scratch;
  const std::string path = scratch.path("MSGTMP");
  ASSERT_TRUE(WriteBytes(path, "kept\r\n"));
  DosTextFile file(path.c_str(), DosTextFile::Mode::Append);
  ASSERT_TRUE(file.isOpen());
  EXPECT_TRUE(file.writeText("Hello\n\nworld"));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(ReadBytes(path), "kept\r\nHello\r\n\r\nworld");
}
