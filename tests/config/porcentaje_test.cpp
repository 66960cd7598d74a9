/*
 * Runs the percent decoder over a table of inputs and expected bytes, covering malformed escapes,
 * single-pass decoding and the repair of invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "config/porcentaje.h"

namespace sendal {
namespace {

// Escapes become bytes before UTF-8 is checked, so a raw C3 followed by %A9 joins into one valid
// character; %2541 is decoded once, to %41.
TEST(Porcentaje, DecodificaBytesYLuegoReparaElUtf8) {
  const std::string FFFD = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> casos[] = {
      {"sin cambios", "sin cambios"},
      {"a%20b", "a b"},
      {"%4a%4A", "JJ"},
      {"+", "+"},
      {"%", "%"},
      {"a%2", "a%2"},
      {"%zz%2g", "%zz%2g"},
      {"%%41", "%A"},
      {"%2541", "%41"},
      {"%00", std::string(1, '\0')},
      {"%C3%A9", "\xC3\xA9"},
      {"\xC3%A9", "\xC3\xA9"},
      {"%E2%82", FFFD},
      {"%E2%82%28", FFFD + "("},
      {"%F0%80%80", FFFD + FFFD + FFFD},
      {"%ED%A0%80", FFFD + FFFD + FFFD},
      {"%FF%FE", FFFD + FFFD},
      {"\xFF", FFFD},
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [entrada, esperada] : casos) EXPECT_EQ(decodificar_porcentaje(entrada), esperada) << entrada;
}

}  // namespace
}  // namespace sendal
