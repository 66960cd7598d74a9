#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Whether WebKit composites the page with the GPU, decided from what the machine offers. It needs no
// display, so it is tested on its own.
namespace sendal::shell {

enum class PoliticaAceleracion : std::uint8_t { Siempre, Nunca };

// Compositing only where a GPU does it: some renderer that is not Mesa's software one (llvmpipe or
// softpipe). On software GL, WebKit's compositing costs hundreds of megabytes and draws on the CPU all
// the same (docs/performance.md has the figures).
[[nodiscard]] PoliticaAceleracion politica_aceleracion(std::span<const std::string> renderizadores);

enum class Dispositivos : std::uint8_t { Graficos, TambienSoftware };

// GL_RENDERER of a GL ES context made on each EGL device (each GPU, as every installed vendor's EGL
// lists them), in order; a device that makes no context gives none. Mesa's software device counts only
// with TambienSoftware.
[[nodiscard]] std::vector<std::string> renderizadores_gl(Dispositivos dispositivos);

// This machine's policy.
[[nodiscard]] PoliticaAceleracion politica_de_la_maquina();

}  // namespace sendal::shell
