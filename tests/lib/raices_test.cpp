/*
 * Compares the embedded root certificates with the .crt files in SENDAL_RAICES_MOZILLA_DIR, in
 * both directions: each file's text must appear in the embedded set, and the totals must match.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "ajustes.h"

namespace sendal {
namespace {

std::size_t apariciones(std::string_view texto, std::string_view buscado) {
  std::size_t cuenta = 0;
  for (auto i = texto.find(buscado); i != std::string_view::npos; i = texto.find(buscado, i + 1)) ++cuenta;
  return cuenta;
}

TEST(Raices, SonLasDelProgramaDeMozillaYNadaMas) {
  std::size_t archivos = 0;
  for (const auto& entrada : std::filesystem::directory_iterator(SENDAL_RAICES_MOZILLA_DIR)) {
    if (entrada.path().extension() != ".crt") continue;
    ++archivos;
    std::ifstream archivo(entrada.path());
    std::stringstream contenido;
    contenido << archivo.rdbuf();
    EXPECT_NE(ajustes::RAICES_MOZILLA.find(contenido.str()), std::string_view::npos) << entrada.path();
  }
  EXPECT_GT(archivos, 100u) << "the build machine's set looks incomplete";
  // Finding each file would not reveal an extra certificate in the embedded text; the equal count
  // does.
  EXPECT_EQ(apariciones(ajustes::RAICES_MOZILLA, "-----BEGIN CERTIFICATE-----"), archivos);
}

}  // namespace
}  // namespace sendal
