/*
 * Tests sondear_protecciones first with a scripted nft in a temporary directory that becomes the
 * whole PATH, then with the real one. The scripted runs choose the exit status and check both the
 * reported flags and the arguments nft received. The real run starts the SENDAL_SONDA program
 * under unshare, without and with the table, and compares the flag it prints.
 */
#include "proteccion/protecciones.h"

#include <gtest/gtest.h>

#include <fstream>

#include "apoyo/directorio_temporal.h"
#include "apoyo/variable_entorno.h"
#include "comun/proceso.h"

namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::VariableEntorno;
namespace fs = std::filesystem;

// A stand-in nft that records its arguments and exits with the given status.
void poner_nft_falso(const DirectorioTemporal& directorio, int codigo) {
  const auto ruta = directorio / "nft";
  std::ofstream(ruta) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/argumentos\"\nexit " << codigo << "\n";
  fs::permissions(ruta, fs::perms::owner_all);
}

std::string leer(const fs::path& ruta) {
  std::ifstream archivo(ruta);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

TEST(SondearProtecciones, ElInterruptorEsElCodigoDeSalidaDeNftYLoDemasEsFijo) {
  struct Caso {
    std::optional<int> codigo;  // nothing: no nft on PATH
    bool activo;
  };
  for (const auto& caso : {Caso{0, true}, Caso{1, false}, Caso{std::nullopt, false}}) {
    SCOPED_TRACE(caso.codigo.value_or(-1));
    DirectorioTemporal directorio;
    if (caso.codigo) poner_nft_falso(directorio, *caso.codigo);
    const VariableEntorno path("PATH", directorio.ruta().string());

    EXPECT_EQ(sondear_protecciones("nft", std::chrono::seconds(5)),
              (Protecciones{.killswitch_activo = caso.activo, .ipv6_bloqueado = true, .dns_protegido = std::nullopt}));
    if (caso.codigo) {
      EXPECT_EQ(leer(directorio / "argumentos"), "list\ntable\ninet\nsendal\n");
    }
  }
}

// The real nft, in a network namespace of the test's own so the machine's firewall is never touched.
TEST(SondearProtecciones, ConElNftRealEnUnEspacioDeRedPropio) {
  const auto permitido = ejecutar({.ejecutable = "unshare", .argumentos = {"--net", "true"}});
  // Creating a network namespace needs rights that many environments withhold, so a trial run of
  // true decides between skipping and testing.
  if (!permitido || !permitido->exito()) GTEST_SKIP() << "unshare --net is not permitted here; the real nft cannot be tried";

  // Each unshare call starts with a fresh namespace, so the first run finds no table and the
  // second sees just the one it created.
  for (const auto& [argumentos, esperado] :
       {std::pair{std::vector<std::string>{"--net", SENDAL_SONDA}, "false\n"},
        std::pair{std::vector<std::string>{"--net", SENDAL_SONDA, "crear"}, "true\n"}}) {
    const auto salida = ejecutar_capturando({.ejecutable = "unshare", .argumentos = argumentos}, 4096);
    ASSERT_TRUE(salida.has_value()) << salida.error();
    ASSERT_TRUE(salida->fin.exito()) << salida->error;
    EXPECT_EQ(salida->salida, esperado);
  }
}

}  // namespace
}  // namespace sendal
