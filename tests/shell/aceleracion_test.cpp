/*
 * Checks how OpenGL renderer names decide whether the page is composited with acceleration. The
 * first test passes fixed lists of names to politica_aceleracion. The second asks
 * renderizadores_gl for the devices of the machine it runs on, with and without the software one.
 */
#include "shell/aceleracion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/variable_entorno.h"

namespace sendal::shell {
namespace {

using prueba::VariableEntorno;

TEST(PoliticaAceleracion, SoloUnaGpuQueDibujaComponeLaPagina) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> renderizadores;
    PoliticaAceleracion esperada;
  };
  // One hardware name is enough for Siempre, even after a software one, and an empty list gives
  // Nunca. The AMD name contains "LLVM" too, so that word alone must not mark a renderer as
  // software.
  const Caso casos[] = {
      {"ningun dispositivo da contexto", {}, PoliticaAceleracion::Nunca},
      {"llvmpipe", {"llvmpipe (LLVM 15.0.6, 256 bits)"}, PoliticaAceleracion::Nunca},
      {"softpipe", {"softpipe"}, PoliticaAceleracion::Nunca},
      {"los dos por software", {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe"}, PoliticaAceleracion::Nunca},
      {"Intel", {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, PoliticaAceleracion::Siempre},
      {"AMD tras un dispositivo por software",
       {"llvmpipe (LLVM 15.0.6, 256 bits)", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)"},
       PoliticaAceleracion::Siempre},
      {"virgl", {"virgl (Mesa Intel(R) UHD Graphics 620 (KBL GT2))"}, PoliticaAceleracion::Siempre},
      {"NVIDIA", {"NVIDIA GeForce RTX 3060/PCIe/SSE2"}, PoliticaAceleracion::Siempre},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(politica_aceleracion(caso.renderizadores), caso.esperada) << caso.nombre;
  }
}

// Mesa's software device is on every machine with Mesa's EGL, GPU or not: its renderer is the one
// asked for, and it is left out of the devices that count.
TEST(PoliticaAceleracion, ElDispositivoPorSoftwareDeEglDaSuRenderizadorYNoCuenta) {
  for (const char* controlador : {"llvmpipe", "softpipe"}) {
    // Tells Mesa which software driver to use, so the name to look for is known; it must be set
    // before the devices are queried.
    const VariableEntorno galio("GALLIUM_DRIVER", controlador);
    const auto todos = renderizadores_gl(Dispositivos::TambienSoftware);
    EXPECT_EQ(std::ranges::count_if(todos, [&](const std::string& r) { return r.starts_with(controlador); }), 1)
        << testing::PrintToString(todos);
    // Comparing sizes works with any number of GPUs: none gives 0 + 1 = 1, two give 2 + 1 = 3.
    EXPECT_EQ(renderizadores_gl(Dispositivos::Graficos).size() + 1, todos.size()) << controlador;
  }
}

}  // namespace
}  // namespace sendal::shell
