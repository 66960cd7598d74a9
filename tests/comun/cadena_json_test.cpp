#include "comun/cadena_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace sendal {
namespace {

// The reference: nlohmann's writer in ASCII, with ill-formed UTF-8 replaced. Both functions are compared
// with it, and a loop stops at the first text that differs.
testing::AssertionResult igual_que_nlohmann(const std::string& texto) {
  const std::string esperado =
      "prefijo" + nlohmann::json(texto).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string escrito = "prefijo";
  anadir_cadena_json(escrito, texto);
  if (escrito != esperado) {
    return testing::AssertionFailure() << testing::PrintToString(texto) << " da " << testing::PrintToString(escrito)
                                       << " y no " << testing::PrintToString(esperado);
  }
  if (largo_cadena_json(texto) != esperado.size() - 7) {
    return testing::AssertionFailure() << testing::PrintToString(texto) << " mide " << largo_cadena_json(texto);
  }
  return testing::AssertionSuccess();
}

TEST(CadenaJson, IgualQueNlohmannEnLosCasosConocidos) {
  const std::string casos[] = {
      "Nodo 7 – Bogotá 🇨🇴",
      "a\"b\\c/d",
      std::string("\0\x01\x08\x09\x0A\x0B\x0C\x0D\x1B\x1F\x20\x7F", 12),
      "\xEF\xBF\xBD",
      "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xC2\x80",
      "\xC0\xAF\xC1\xBF",
      "\xE0\x80\x80\xED\xA0\x80",
      "\xE2\x82x",
      "\xF0\x9F\x98",
      "\xF4\x90\x80\x80\xF5\x80\xFF",
      "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
      "\xF0\x9F\x98\"",
      "\xE2\x82\n",
  };
  for (const std::string& caso : casos) EXPECT_TRUE(igual_que_nlohmann(caso));
}

// Every text of one and two bytes, and every text of four over the bytes where the rules change.
TEST(CadenaJson, IgualQueNlohmannEnTodosLosTextosCortos) {
  for (int a = 0; a < 256; ++a) {
    ASSERT_TRUE(igual_que_nlohmann(std::string(1, static_cast<char>(a))));
    for (int b = 0; b < 256; ++b) ASSERT_TRUE(igual_que_nlohmann({static_cast<char>(a), static_cast<char>(b)}));
  }
  const unsigned char bordes[] = {0x00, 0x1F, 0x22, 0x5C, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (const unsigned char a : bordes) {
    for (const unsigned char b : bordes) {
      for (const unsigned char c : bordes) {
        for (const unsigned char d : bordes) {
          const std::string texto{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                  static_cast<char>(d)};
          ASSERT_TRUE(igual_que_nlohmann(texto));
        }
      }
    }
  }
}

}  // namespace
}  // namespace sendal
