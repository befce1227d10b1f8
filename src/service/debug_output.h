#pragma once

#include <string>
#include <string_view>

// `bytes` as one line of printable text: printable ASCII and well-formed UTF-8 stay as they are, a
// backslash doubles, and every other byte (controls, escape sequences, broken UTF-8) becomes \xNN.
std::string printableLine(std::string_view bytes);

// True when `bytes` read as text: well-formed UTF-8 without controls but tab, line feed and carriage
// return. A picture, say, does not.
bool isPlainText(std::string_view bytes);

// Writes `bytes` to standard error as one printable line: what the service sends must not be able to
// drive the terminal that reads it.
void writeDebugOutput(std::string_view bytes);
