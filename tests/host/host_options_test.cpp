// SPDX-License-Identifier: MIT
#include "host/process/host_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds an argument list as main would get it, with a program name in front. The name goes in
// before the pointers are taken, because inserting moves the strings and would leave earlier
// pointers dangling. The words are held by value and so outlive the call.
HostOptionsResult Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "veldrin");
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  return ParseHostOptions(static_cast<int>(arguments.size()), arguments.data());
}

struct RefusedCase {
  std::vector<std::string> words;
  std::string errorPart;
};

TEST(HostOptions, RefusesBadValuesWithOneLine) {
  // Numbers must be plain digits within range: "8x", " 3" and "+5" are refused, and so is 65536,
  // one above the highest level accepted in the next test. An unknown word with a dash is an
  // error, while "/L" passes, so in "/L -l" only the second is reported. In the last case the bad
  // value is quoted without its ESC byte, leaving '1[2J'.
  const RefusedCase cases[] = {
      {{"--lines", "0"}, "--lines"},
      {{"--lines", "998"}, "from 1 to 997"},
      {{"--lines", "8x"}, "'8x'"},
      {{"--node", "-1"}, "--node"},
      {{"--node", ""}, "--node"},
      {{"--node", " 3"}, "--node"},
      {{"--level", "65536"}, "--level"},
      {{"--level", "+5"}, "--level"},
      {{"--screen-lines", "many"}, "--screen-lines"},
      {{"--remote-fd", "-3"}, "--remote-fd"},
      {{"--charset", "latin1"}, "--charset"},
      {{"--name", "handle"}, "neither real nor alias"},
      {{"-L"}, "unknown option '-L'"},
      {{"-V"}, "unknown option '-V'"},
      {{"/L", "-l"}, "unknown option '-l'"},
      {{"--keys", "vt52"}, "--keys"},
      {{"--node"}, "--node needs a value"},
      {{"--stdio=yes"}, "takes no value"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"--stdio", "--remote-fd", "4"}, "exclude each other"},
      {{"--system-dir", ""}, "--system-dir"},
      {{"--user", "x", "--node", "1\x1b[2J"}, "'1[2J'"},
  };
  for (const RefusedCase& refused : cases) {
    HostOptionsResult result = Parse(refused.words);
    EXPECT_NE(result.error.find(refused.errorPart), std::string::npos)
        << refused.words[0] << " gave: " << result.error;
    // The message repeats what the user typed, so it must stay on one line and carry no terminal
    // sequence, whatever the value held.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find('\x1b'), std::string::npos) << "an escape reaches stderr";
  }
}

TEST(HostOptions, TakesEveryOptionInBothSpellings) {
  // A value may follow as the next word or after an equals sign. The switches --telnet and --demo
  // take none, so the word after --telnet is read as the next option. The system directory gains
  // its closing slash, and the extension directory, which already has one, does not get a second.
  HostOptionsResult result = Parse({"--system-dir",
                                    "/bbs",
                                    "--ext-dir=/bbs/doors/veldrin/",
                                    "--lines",
                                    "8",
                                    "--node=3",
                                    "--user",
                                    "Ann Smith",
                                    "--level",
                                    "65535",
                                    "--screen-lines",
                                    "24",
                                    "--dropfile",
                                    "/tmp/DOOR32.SYS",
                                    "--remote-fd",
                                    "5",
                                    "--telnet",
                                    "--charset",
                                    "utf8",
                                    "--keys",
                                    "ansi-bbs",
                                    "--name",
                                    "alias",
                                    "--demo"});
  ASSERT_EQ(result.error, "");
  const HostOptions& options = result.options;
  EXPECT_EQ(options.systemDirectory, "/bbs/");
  EXPECT_EQ(options.extensionDirectory, "/bbs/doors/veldrin/");
  EXPECT_EQ(options.lines, 8);
  EXPECT_EQ(options.node, 3);
  EXPECT_EQ(options.user, "Ann Smith");
  EXPECT_EQ(options.level, 65535);
  EXPECT_EQ(options.screenLines, 24);
  EXPECT_EQ(options.dropFile, "/tmp/DOOR32.SYS");
  EXPECT_EQ(options.remoteFd, 5);
  EXPECT_TRUE(options.telnet);
  EXPECT_EQ(options.charset, HostOptions::Charset::Utf8);
  EXPECT_EQ(options.keys, HostOptions::Keys::AnsiBbs);
  EXPECT_EQ(options.name, HostOptions::Name::Alias);
  EXPECT_TRUE(options.demo);
  EXPECT_TRUE(options.doorArguments.empty());
}

TEST(HostOptions, PassesEverythingElseToTheDoorInOrder) {
  // The pair "--node 2" is taken out and the rest keeps its order. The first "--" is dropped and
  // ends the option reading: after it "--node" and "-L" go to the door as they are, although "-L"
  // before it would be refused. A lone "-" counts as a door argument, not as an option.
  HostOptionsResult result = Parse({"/L", "--node", "2", "x", "-", "L", "--", "--node", "-L", "/l"});
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.options.node, 2);
  EXPECT_EQ(result.options.doorArguments,
            (std::vector<std::string>{"/L", "x", "-", "L", "--node", "-L", "/l"}));
}

// What BBSes pass for the caller's character set; us-ascii and petscii have no ANSI.
TEST(HostOptions, CharsetTakesTheNamesBbsesPass) {
  const std::pair<const char*, HostOptions::Charset> cases[] = {
      {"cp437", HostOptions::Charset::Cp437},   {"utf8", HostOptions::Charset::Utf8},
      {"utf-8", HostOptions::Charset::Utf8},    {"us-ascii", HostOptions::Charset::Ascii},
      {"petscii", HostOptions::Charset::Ascii},
  };
  for (const auto& [value, expected] : cases) {
    HostOptionsResult result = Parse({"--charset", value});
    EXPECT_EQ(result.error, "") << value;
    EXPECT_EQ(result.options.charset, expected) << value;
  }
}

TEST(HostOptions, KeepsScreenLinesWithin23To25) {
  // Numbers outside the range are moved to the nearer end instead of being refused, unlike
  // --lines, where 998 is an error: 0 and 22 become 23, and 60 becomes 25.
  const std::pair<const char*, int16_t> cases[] = {{"0", 23}, {"22", 23}, {"23", 23}, {"25", 25}, {"60", 25}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Parse({"--screen-lines", value}).options.screenLines, expected) << value;
  }
}

TEST(HostOptions, NamesLoseControlCharacters) {
  // Only the control bytes go, and the text around them closes up. Without CR and LF, "Eve" runs
  // into "From", so a name cannot start a second line; the ESC goes but its "[31m" stays as plain
  // text. 0x7F is removed too, while the high byte 0xF6 and a trailing space are kept.
  EXPECT_EQ(Parse({"--user", "Eve\r\nFrom: Sysop\x1b[31m\x7f"}).options.user, "EveFrom: Sysop[31m");
  EXPECT_EQ(WithoutControlCharacters("J\xf6rg \x01"), "J\xf6rg ");
}

TEST(HostOptions, KeyDialectIsAutoOnCp437AndXtermOnUtf8UnlessGiven) {
  const struct {
    std::vector<std::string> arguments;
    HostOptions::Keys keys;
  } cases[] = {
      {{}, HostOptions::Keys::Auto},
      {{"--charset", "cp437"}, HostOptions::Keys::Auto},
      {{"--charset", "utf8"}, HostOptions::Keys::Xterm},
      {{"--charset", "utf8", "--keys", "ansi-bbs"}, HostOptions::Keys::AnsiBbs},
      {{"--keys", "xterm"}, HostOptions::Keys::Xterm},
      {{"--charset", "utf8", "--keys", "auto"}, HostOptions::Keys::Auto},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EffectiveKeys(Parse(c.arguments).options), c.keys) << c.arguments.size();
}

TEST(HostOptions, DirectoriesEndWithASlashAndBecomeAbsolute) {
  const struct {
    std::string directory, expected;
  } cases[] = {
      {"", "/home/bbs/"},
      {".", "/home/bbs/"},
      {"./", "/home/bbs/"},
      {"./.demo", "/home/bbs/.demo/"},
      {"data/bbs", "/home/bbs/data/bbs/"},
      {"/srv/bbs", "/srv/bbs/"},
  };
  for (const auto& [directory, expected] : cases) {
    EXPECT_EQ(AbsoluteDirectory(directory, "/home/bbs"), expected) << directory;
  }
}

TEST(HostOptions, HelpAndVersionAreOptionsToo) {
  EXPECT_TRUE(Parse({"--help"}).options.help);
  // This short form is accepted, whereas "-L" and "-V" are refused as unknown.
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_NE(HostUsageText().find("--remote-fd"), std::string::npos);
}

}  // namespace

namespace {

// A door entry's options kept in VELDRIN.INI fill what the command line left open.
TEST(HostOptions, IniSettingsFillWhatTheCommandLineLeftOpen) {
  // The text mixes what the reader has to cope with: a comment line, CR LF line ends, and equals
  // signs with and without spaces around them. Language is not a host option and must be passed
  // over without a note, which the check for empty sysopNotes confirms.
  const std::string ini =
      "; door settings\r\nLanguage = 1\r\nSystemDir = /srv/bbs\r\nExtDir=/srv/ext\r\nLines = 8\r\n"
      "Node = 3\r\nScreenLines = 25\r\nCharset = utf-8\r\nKeys = xterm\r\nName = alias\r\n";
  HostOptions fromIni;
  ApplyIniOptions(ini, fromIni);
  EXPECT_EQ(fromIni.systemDirectory, "/srv/bbs/");
  EXPECT_EQ(fromIni.extensionDirectory, "/srv/ext/");
  EXPECT_EQ(fromIni.lines, 8);
  EXPECT_EQ(fromIni.node, 3);
  EXPECT_EQ(fromIni.screenLines, 25);
  EXPECT_EQ(fromIni.charset, HostOptions::Charset::Utf8);
  EXPECT_EQ(fromIni.keys, HostOptions::Keys::Xterm);
  EXPECT_EQ(fromIni.name, HostOptions::Name::Alias);
  EXPECT_TRUE(fromIni.sysopNotes.empty());

  // The command line is parsed first and the settings are applied on top, filling only fields that
  // are still unset. So Lines = 8 does not replace the 4 given here, while Node = 3 is taken.
  // Applied to empty options, as above, the same text sets them all.
  HostOptions given =
      Parse({"--system-dir", "/bbs", "--lines", "4", "--charset", "cp437", "--keys", "ansi-bbs"}).options;
  ApplyIniOptions(ini, given);
  EXPECT_EQ(given.systemDirectory, "/bbs/");
  EXPECT_EQ(given.lines, 4);
  EXPECT_EQ(given.charset, HostOptions::Charset::Cp437);
  EXPECT_EQ(given.keys, HostOptions::Keys::AnsiBbs);
  EXPECT_EQ(given.node, 3);  // not on the command line
}

TEST(HostOptions, IniValueTheOptionRefusesIsLeftOutWithANote) {
  HostOptions options;
  // A refused value leaves its field unset and does not stop the reading, so Node on the last line
  // still counts. Each refusal adds one note naming the setting, in the order of the lines.
  ApplyIniOptions("Lines = many\nCharset = ebcdic\nNode = 2\n", options);
  EXPECT_FALSE(options.lines);
  EXPECT_FALSE(options.charset);
  EXPECT_EQ(options.node, 2);
  // The size is asserted, not merely expected, because the next two checks index into the list.
  ASSERT_EQ(options.sysopNotes.size(), 2u);
  EXPECT_NE(options.sysopNotes[0].find("VELDRIN.INI Lines"), std::string::npos) << options.sysopNotes[0];
  EXPECT_NE(options.sysopNotes[1].find("VELDRIN.INI Charset"), std::string::npos) << options.sysopNotes[1];
}

}  // namespace
