// SPDX-License-Identifier: MIT
// The telnet side of a caller's connection: takes commands out of the bytes received,
// answers option negotiations, and escapes the bytes sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Doubles every 0xFF (IAC) so that the caller's telnet client shows it as a byte.
std::string TelnetEscapeOutput(std::string_view bytes);

// Stateful across reads: a command, a negotiation or a CR pair may be split between reads.
// Options are negotiated as RFC 1143 describes, so that no answer can start a loop.
class TelnetFilter {
 public:
  static constexpr uint8_t Binary = 0;
  static constexpr uint8_t Echo = 1;
  static constexpr uint8_t SuppressGoAhead = 3;
  static constexpr uint8_t TerminalType = 24;  // RFC 1091
  static constexpr uint8_t WindowSize = 31;    // NAWS, RFC 1073

  // The offer a door makes when the connection opens: we echo, we suppress go-ahead, both
  // sides binary (so 0xFF and CP437 pass), the client suppresses go-ahead and tells the size
  // of its window.
  std::string openingOffer();
  // Asks the client for its terminal's name (RFC 1091), to send after the opening offer: DO
  // and at once SEND too, since a client that had already agreed before the door started does
  // not answer DO again. The name arrives later through takeTerminalType.
  std::string askTerminalType();

  // The caller's data in `bytes`: commands removed, IAC IAC as 0xFF, CR NUL and CR LF as CR.
  std::string receive(std::string_view bytes);
  // The negotiation answers gathered by receive, to send back; empties them.
  std::string takeAnswer();

  bool localEnabled(uint8_t option) const { return local[option] == Side::Yes; }
  bool remoteEnabled(uint8_t option) const { return remote[option] == Side::Yes; }
  // The first terminal name the client sent, once (a client may go on through a list of
  // names for each SEND); nothing if none came since.
  std::optional<std::string> takeTerminalType();
  // The rows of the caller's window, once the client has told them (0 is "unknown").
  std::optional<int> windowRows() const { return rows; }
  // Its columns likewise.
  std::optional<int> windowColumns() const { return columns; }

 private:
  enum class Side : uint8_t { No, Yes, WantNo, WantYes };
  enum class Phase : uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

  void takeData(uint8_t byte, std::string& data);
  void takeCommand(uint8_t byte);
  void takeOption(uint8_t option);
  void endSubnegotiation();
  bool clientMaySupport(uint8_t option) const;
  void request(uint8_t verb, uint8_t option);
  void onOffer(std::array<Side, 256>& sides, bool supported, uint8_t option, uint8_t agree, uint8_t refuse);
  void onRefusal(std::array<Side, 256>& sides, uint8_t option, uint8_t acknowledge);

  Phase phase = Phase::Data;
  uint8_t verb = 0;
  bool afterCarriageReturn = false;
  std::array<Side, 256> local{};   // options we perform (WILL/WONT from us)
  std::array<Side, 256> remote{};  // options the client performs (DO/DONT from us)
  std::string answer;
  std::string subnegotiation;  // the bytes of the one being read
  std::optional<int> rows;
  std::optional<int> columns;
  bool askingTerminalType = false;
  bool terminalTypeTold = false;
  std::optional<std::string> terminalType;
};
