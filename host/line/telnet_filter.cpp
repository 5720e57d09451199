// SPDX-License-Identifier: MIT
#include "host/line/telnet_filter.hpp"

namespace {

constexpr uint8_t SubnegotiationEnd = 240;
constexpr uint8_t SubnegotiationBegin = 250;
constexpr uint8_t Will = 251;
constexpr uint8_t Wont = 252;
constexpr uint8_t Do = 253;
constexpr uint8_t Dont = 254;
constexpr uint8_t Iac = 255;
constexpr uint8_t CarriageReturn = '\r';
constexpr uint8_t TerminalTypeIs = 0;
constexpr uint8_t TerminalTypeSend = 1;

// IAC SB TERMINAL-TYPE SEND IAC SE
std::string TerminalTypeRequest() {
  return {static_cast<char>(Iac),
          static_cast<char>(SubnegotiationBegin),
          static_cast<char>(TelnetFilter::TerminalType),
          static_cast<char>(TerminalTypeSend),
          static_cast<char>(Iac),
          static_cast<char>(SubnegotiationEnd)};
}

bool WeSupport(uint8_t option) {
  return option == TelnetFilter::Binary || option == TelnetFilter::Echo ||
         option == TelnetFilter::SuppressGoAhead;
}

// The option, IS and a terminal's name of up to 64 bytes; far more than a window size.
constexpr size_t LongestSubnegotiation = 66;

}  // namespace

std::string TelnetEscapeOutput(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    out += byte;
    if (static_cast<uint8_t>(byte) == Iac) out += byte;
  }
  return out;
}

std::string TelnetFilter::openingOffer() {
  std::string before;
  before.swap(answer);
  request(Will, Echo);
  request(Will, SuppressGoAhead);
  request(Will, Binary);
  request(Do, SuppressGoAhead);
  request(Do, Binary);
  request(Do, WindowSize);
  std::string offer;
  offer.swap(answer);
  answer.swap(before);
  return offer;
}

std::string TelnetFilter::askTerminalType() {
  std::string before;
  before.swap(answer);
  askingTerminalType = true;
  request(Do, TerminalType);
  answer += TerminalTypeRequest();
  std::string ask;
  ask.swap(answer);
  answer.swap(before);
  return ask;
}

std::optional<std::string> TelnetFilter::takeTerminalType() {
  std::optional<std::string> name;
  name.swap(terminalType);
  return name;
}

bool TelnetFilter::clientMaySupport(uint8_t option) const {
  return option == Binary || option == SuppressGoAhead || option == WindowSize ||
         (option == TerminalType && askingTerminalType);
}

std::string TelnetFilter::takeAnswer() {
  std::string out;
  out.swap(answer);
  return out;
}

std::string TelnetFilter::receive(std::string_view bytes) {
  std::string data;
  for (char character : bytes) {
    uint8_t byte = static_cast<uint8_t>(character);
    switch (phase) {
      case Phase::Data:
        if (byte == Iac) {
          phase = Phase::Command;
        } else {
          takeData(byte, data);
        }
        break;
      case Phase::Command:
        if (byte == Iac) {
          phase = Phase::Data;
          takeData(byte, data);
        } else {
          takeCommand(byte);
        }
        break;
      case Phase::Option:
        phase = Phase::Data;
        takeOption(byte);
        break;
      case Phase::Subnegotiation:
        if (byte == Iac) {
          phase = Phase::SubnegotiationCommand;
        } else if (subnegotiation.size() < LongestSubnegotiation) {
          subnegotiation += static_cast<char>(byte);
        }
        break;
      case Phase::SubnegotiationCommand:
        // IAC IAC is a byte of the subnegotiation; IAC SE ends it. Any other command ends an
        // unterminated subnegotiation and is taken as it stands.
        if (byte == Iac) {
          phase = Phase::Subnegotiation;
          if (subnegotiation.size() < LongestSubnegotiation) subnegotiation += static_cast<char>(byte);
        } else if (byte == SubnegotiationEnd) {
          phase = Phase::Data;
          endSubnegotiation();
        } else {
          takeCommand(byte);
        }
        break;
    }
  }
  return data;
}

// A CR is delivered at once; the NUL or LF a client sends after it is not a key.
void TelnetFilter::takeData(uint8_t byte, std::string& data) {
  bool follower = afterCarriageReturn && (byte == 0 || byte == '\n');
  afterCarriageReturn = byte == CarriageReturn;
  if (!follower) data += static_cast<char>(byte);
}

void TelnetFilter::takeCommand(uint8_t byte) {
  if (byte >= Will && byte <= Dont) {
    verb = byte;
    phase = Phase::Option;
  } else if (byte == SubnegotiationBegin) {
    phase = Phase::Subnegotiation;
    subnegotiation.clear();
  } else {
    phase = Phase::Data;  // NOP, GA, AYT, IP, BRK and the like need nothing from a door
  }
}

// NAWS: the option, then width and height as two bytes each, high byte first. TERMINAL-TYPE:
// the option, IS and the name, taken without control bytes when we asked for it.
void TelnetFilter::endSubnegotiation() {
  const bool isTerminalType = subnegotiation.size() > 2 &&
                              static_cast<uint8_t>(subnegotiation[0]) == TerminalType &&
                              static_cast<uint8_t>(subnegotiation[1]) == TerminalTypeIs;
  if (isTerminalType && askingTerminalType) {
    std::string name;
    for (const char byte : subnegotiation.substr(2))
      if (static_cast<uint8_t>(byte) > 0x20 && static_cast<uint8_t>(byte) < 0x7F) name += byte;
    if (!terminalTypeTold) terminalType = name;
    terminalTypeTold = true;
    return;
  }
  if (subnegotiation.size() != 5 || static_cast<uint8_t>(subnegotiation[0]) != WindowSize) return;
  const int width = static_cast<uint8_t>(subnegotiation[1]) << 8 | static_cast<uint8_t>(subnegotiation[2]);
  const int height = static_cast<uint8_t>(subnegotiation[3]) << 8 | static_cast<uint8_t>(subnegotiation[4]);
  if (width > 0) columns = width;
  if (height > 0) rows = height;
}

void TelnetFilter::takeOption(uint8_t option) {
  switch (verb) {
    case Will: {
      const bool wasOn = remoteEnabled(option);
      onOffer(remote, clientMaySupport(option), option, Do, Dont);
      if (option == TerminalType && !wasOn && remoteEnabled(TerminalType) && !terminalTypeTold) {
        // The client agrees now: a SEND before its agreement may have gone unanswered.
        answer += TerminalTypeRequest();
      }
      break;
    }
    case Do:
      onOffer(local, WeSupport(option), option, Will, Wont);
      break;
    case Wont:
      onRefusal(remote, option, Dont);
      break;
    case Dont:
      onRefusal(local, option, Wont);
      break;
  }
}

void TelnetFilter::request(uint8_t requestVerb, uint8_t option) {
  std::array<Side, 256>& sides = requestVerb == Will ? local : remote;
  if (sides[option] != Side::No) return;
  sides[option] = Side::WantYes;
  answer += static_cast<char>(Iac);
  answer += static_cast<char>(requestVerb);
  answer += static_cast<char>(option);
}

// WILL from the client or DO for us: agree to what we support, refuse the rest; an offer
// that answers our own request is acknowledged by silence.
void TelnetFilter::onOffer(std::array<Side, 256>& sides, bool supported, uint8_t option, uint8_t agree,
                           uint8_t refuse) {
  Side& side = sides[option];
  if (side == Side::Yes) return;
  if (side == Side::WantYes || side == Side::WantNo) {
    side = side == Side::WantYes ? Side::Yes : Side::No;
    return;
  }
  side = supported ? Side::Yes : Side::No;
  answer += static_cast<char>(Iac);
  answer += static_cast<char>(supported ? agree : refuse);
  answer += static_cast<char>(option);
}

// WONT from the client or DONT for us: the option is off; acknowledged only if it was on.
void TelnetFilter::onRefusal(std::array<Side, 256>& sides, uint8_t option, uint8_t acknowledge) {
  Side& side = sides[option];
  bool wasOn = side == Side::Yes;
  side = Side::No;
  if (!wasOn) return;
  answer += static_cast<char>(Iac);
  answer += static_cast<char>(acknowledge);
  answer += static_cast<char>(option);
}
