#include "xray_manager/nucleo.h"

#include <sys/stat.h>

#include <thread>
#include <utility>

#include "comun/archivo_privado.h"
#include "comun/error_sistema.h"
#include "comun/utf8.h"
#include "xray_manager/escribir_configuracion.h"
#include "xray_manager/salida_arranque.h"

namespace sendal {
namespace {

using namespace std::chrono_literals;

constexpr auto GRACIA = 400ms;
constexpr auto PLAZO_PARA_MORIR = 4s;
// Enough for the core's last few lines, where it says why it gave up.
constexpr std::size_t CAPTURA_MAXIMA = 4 * 1024;
// For what a core that died near the end of its grace period wrote after our last read.
constexpr auto PLAZO_ULTIMAS_PALABRAS = 100ms;

// The page's text and, after it, the core's own reason.
void contar_muerte(std::ostream& avisos, const ErrorNucleo& error, std::string_view dicho) {
  const auto motivo = ultima_linea(dicho);
  avisos << texto(error) << (motivo.empty() ? " sin escribir nada" : ": " + motivo) << '\n';
}

}  // namespace

std::expected<void, ErrorNucleo> iniciar_nucleo(ConexionNucleo& conexion, const RutasNucleo& rutas,
                                                const nlohmann::json& documento, std::ostream& avisos) {
  detener_nucleo(conexion, rutas.config);

  struct stat datos {};
  if (::stat(rutas.nucleo.c_str(), &datos) != 0) {
    return std::unexpected(ErrorNucleo{TipoErrorNucleo::NoEncontrado, reparar_utf8(rutas.nucleo.native())});
  }
  if (auto escrito = escribir_configuracion(rutas.config, documento); !escrito) {
    return std::unexpected(ErrorNucleo{TipoErrorNucleo::EscribirConfiguracion, texto_error_sistema(escrito.error())});
  }
  // Both of its streams come through one pipe: the real core says why it fails on its standard output.
  auto hijo = lanzar({.ejecutable = rutas.nucleo,
                      .argumentos = {"run", "-c", rutas.config.native()},
                      .salida = DestinoEstandar::Tuberia,
                      .error = DestinoEstandar::JuntoASalida});
  if (!hijo) return std::unexpected(ErrorNucleo{TipoErrorNucleo::NoArranca, texto_error_sistema(hijo.error())});

  // The grace period is spent reading, so that a core that writes much during it is never held up.
  const auto fin_gracia = std::chrono::steady_clock::now() + GRACIA;
  std::string dicho;
  leer_cola_hasta(hijo->salida(), fin_gracia, CAPTURA_MAXIMA, dicho);
  std::this_thread::sleep_until(fin_gracia);
  // A failed question is no evidence of death: the core is kept and treated as running.
  if (const auto fin = hijo->terminado(); fin && *fin) {
    leer_cola_hasta(hijo->salida(), std::chrono::steady_clock::now() + PLAZO_ULTIMAS_PALABRAS, CAPTURA_MAXIMA, dicho);
    const ErrorNucleo error{.tipo = TipoErrorNucleo::MurioAlArrancar, .fin = **fin};
    contar_muerte(avisos, error, dicho);
    return std::unexpected(error);
  }
  // From here on nothing it writes is kept or shown: no traffic is logged.
  if (auto desaguado = hijo->desaguar_salida(); !desaguado) {
    return std::unexpected(ErrorNucleo{TipoErrorNucleo::NoArranca, texto_error_sistema(desaguado.error())});
  }
  auto proceso = conexion.proceso_nucleo.bloquear();
  *proceso = std::move(*hijo);
  return {};
}

void detener_nucleo(ConexionNucleo& conexion, const std::filesystem::path& ruta_config) {
  {
    // A broken lock is used all the same: the process must go whatever happened to the last holder.
    auto proceso = conexion.proceso_nucleo.bloquear();
    if (auto hijo = std::exchange(*proceso, std::nullopt)) {
      // Clean-up throughout: a failed kill means the core is already gone, and the waits only reap.
      [[maybe_unused]] const auto matado = hijo->matar();
      const auto fin = hijo->esperar_hasta(std::chrono::steady_clock::now() + PLAZO_PARA_MORIR);
      if (!fin || !*fin) {
        [[maybe_unused]] const auto esperado = hijo->esperar();
      }
    }
  }
  borrar_archivo_privado(ruta_config);
  borrar_archivo_privado(ruta_temporal(ruta_config));
}

}  // namespace sendal
