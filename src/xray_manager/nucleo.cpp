#include "xray_manager/nucleo.h"

#include <sys/stat.h>

#include <thread>
#include <utility>

#include "comun/archivo_privado.h"
#include "comun/error_sistema.h"
#include "comun/utf8.h"
#include "xray_manager/escribir_configuracion.h"

namespace sendal {
namespace {

using namespace std::chrono_literals;

constexpr auto GRACIA = 400ms;
constexpr auto PLAZO_PARA_MORIR = 4s;

}  // namespace

std::expected<void, ErrorNucleo> iniciar_nucleo(ConexionNucleo& conexion, const RutasNucleo& rutas,
                                                const nlohmann::json& documento) {
  detener_nucleo(conexion, rutas.config);

  struct stat datos {};
  if (::stat(rutas.nucleo.c_str(), &datos) != 0) {
    return std::unexpected(ErrorNucleo{TipoErrorNucleo::NoEncontrado, reparar_utf8(rutas.nucleo.native())});
  }
  if (auto escrito = escribir_configuracion(rutas.config, documento); !escrito) {
    return std::unexpected(ErrorNucleo{TipoErrorNucleo::EscribirConfiguracion, texto_error_sistema(escrito.error())});
  }
  // Its standard error goes to the null device: nothing reads it, and a pipe nobody drains would
  // eventually stop a core that writes much.
  auto hijo = lanzar({.ejecutable = rutas.nucleo, .argumentos = {"run", "-c", rutas.config.native()}});
  if (!hijo) return std::unexpected(ErrorNucleo{TipoErrorNucleo::NoArranca, texto_error_sistema(hijo.error())});

  std::this_thread::sleep_for(GRACIA);
  // A failed question is no evidence of death: the core is kept and treated as running.
  if (const auto fin = hijo->terminado(); fin && *fin) {
    return std::unexpected(ErrorNucleo{.tipo = TipoErrorNucleo::MurioAlArrancar, .fin = **fin});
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
