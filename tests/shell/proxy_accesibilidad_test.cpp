/*
 * Checks how ProxyAccesibilidad starts, reports failure and cleans up, then what it lets through.
 * Shell scripts written by guion() first stand in for the proxy, so that start failures can be
 * provoked and the exact arguments read back. Afterwards the real xdg-dbus-proxy runs between a
 * private bus and a client that plays the page, while other connections play the registry and an
 * impostor. arrancar() gives either an error or an object whose destruction ends the process and
 * removes its directory.
 */
#include "shell/proxy_accesibilidad.h"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "apoyo/bus_privado.h"
#include "apoyo/directorio_temporal.h"
#include "comun/rellenar.h"

namespace sendal::shell {
namespace {

using namespace std::chrono_literals;
using prueba::BusPrivado;
using prueba::conectar;
using prueba::DirectorioTemporal;
using prueba::pedir_nombre;
namespace fs = std::filesystem;

constexpr std::string_view APLICACION = "org.example.Aplicacion";

// The temporary stream closes at the end of its statement, before the script is run: Linux refuses
// to execute a file that is still open for writing.
fs::path guion(const DirectorioTemporal& directorio, std::string_view cuerpo) {
  const auto ruta = directorio / "proxy";
  std::ofstream(ruta) << "#!/bin/sh\n" << cuerpo << "\n";
  fs::permissions(ruta, fs::perms::owner_all);
  return ruta;
}

std::vector<fs::path> contenido(const fs::path& directorio) {
  return {fs::directory_iterator(directorio), fs::directory_iterator()};
}

TEST(ProxyAccesibilidad, CadaFalloDaSuCausaYNoDejaNadaAtras) {
  struct Caso {
    const char* nombre;
    const char* guion;     // the stand-in proxy's script; empty: no proxy at that path
    const char* esperado;  // "{}" is the stand-in's path
  };
  // `exec` puts sleep in the shell's own process, so the one that was started is the one that
  // stays. Closing standard output with `>&-` counts neither as listening nor as ending, so that
  // case lasts until the timeout.
  const Caso casos[] = {
      {"termina sin escuchar", "exit 3", "{} termino con el codigo 3 antes de escuchar"},
      {"muerto por una senal", "kill -KILL $$", "{} termino por la senal 9 antes de escuchar"},
      {"nunca escucha", "exec sleep 600", "{} no escucho a tiempo"},
      {"cierra su salida y sigue", "exec sleep 600 >&-", "{} no escucho a tiempo"},
      {"no existe", "", "no se pudo ejecutar {}: No such file or directory (os error 2)"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    DirectorioTemporal programas;
    DirectorioTemporal base;
    const auto proxy = *caso.guion ? guion(programas, caso.guion) : programas / "proxy";
    // The short limit bounds the cases that stay silent, whose scripts would otherwise sleep for
    // ten minutes.
    const auto resultado = ProxyAccesibilidad::arrancar("unix:path=/nada", base.ruta(), APLICACION, proxy, 300ms);
    ASSERT_FALSE(resultado.has_value());
    EXPECT_EQ(texto(resultado.error()), rellenar(caso.esperado, {proxy.native()}));
    EXPECT_EQ(contenido(base.ruta()), std::vector<fs::path>{});
  }

  DirectorioTemporal programas;
  const auto sin_base = programas / "no-existe";
  const auto listo = guion(programas, "printf x; exec sleep 600");
  const auto resultado = ProxyAccesibilidad::arrancar("unix:path=/nada", sin_base, APLICACION, listo);
  ASSERT_FALSE(resultado.has_value());
  EXPECT_EQ(texto(resultado.error()),
            rellenar("no se pudo crear un directorio en {}: No such file or directory (os error 2)",
                     {sin_base.native()}));
}

TEST(ProxyAccesibilidad, RecibeElBusSuZocaloYSusReglasYSeVaAlSoltarlo) {
  DirectorioTemporal programas;
  DirectorioTemporal base;
  const auto argumentos = programas / "argumentos";
  const auto pid = programas / "pid";
  // Arguments and pid are saved before the byte that reports readiness is printed, so both files
  // are complete when arrancar() returns. `exec` keeps the pid, so the saved number is that of the
  // process left running.
  const auto proxy = guion(programas, rellenar("printf '%s\\n' \"$@\" > {}; echo $$ > {}; printf x; exec sleep 600",
                                               {argumentos.native(), pid.native()}));
  pid_t proceso = 0;
  {
    const auto resultado = ProxyAccesibilidad::arrancar("unix:path=/bus/real", base.ruta(), APLICACION, proxy);
    ASSERT_TRUE(resultado.has_value()) << texto(resultado.error());
    const auto& directorio = resultado->directorio();
    EXPECT_EQ(directorio.parent_path(), base.ruta());
    EXPECT_TRUE(directorio.filename().native().starts_with("org.example.Aplicacion-accesibilidad-"));
    EXPECT_EQ(fs::status(directorio).permissions(), fs::perms::owner_all);
    EXPECT_EQ(resultado->direccion(), "unix:path=" + (directorio / "bus").native());

    // The order is part of the check: the descriptor for the readiness byte, the real bus, the
    // socket to listen on, then the rules.
    std::vector<std::string> esperados{"--fd=1", "unix:path=/bus/real", (directorio / "bus").native()};
    for (auto& regla : reglas_proxy_accesibilidad(APLICACION)) esperados.push_back(std::move(regla));
    std::ifstream leidos(argumentos);
    std::vector<std::string> recibidos;
    for (std::string linea; std::getline(leidos, linea);) recibidos.push_back(linea);
    EXPECT_EQ(recibidos, esperados);
    std::ifstream(pid) >> proceso;
    ASSERT_GT(proceso, 0);
    EXPECT_EQ(::kill(proceso, 0), 0);
  }
  EXPECT_EQ(contenido(base.ruta()), std::vector<fs::path>{});
  // Signal 0 delivers nothing and only tells whether the process exists. A child killed but not
  // waited for would still exist as a zombie, so this requires it to be reaped too.
  EXPECT_NE(::kill(proceso, 0), 0) << "el proxy sigue vivo";
}

// --- the real xdg-dbus-proxy on a bus of the test's own ---------------------------------------------

void emitir(GDBusConnection* conexion, const char* senal) {
  // The null pointer given for `as` makes an empty array of strings.
  ASSERT_TRUE(g_dbus_connection_emit_signal(conexion, nullptr, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                            senal, g_variant_new("(sas)", "object:state-changed:focused", nullptr),
                                            nullptr));
  ASSERT_TRUE(g_dbus_connection_flush_sync(conexion, nullptr, nullptr));
}

// What the page's process sees through the proxy: the registry's news of listeners, and only from the
// registry; its own bus names and none other.
TEST(ProxyAccesibilidadReal, DejaPasarLasNoticiasDelRegistroYSoloEsas) {
  DirectorioTemporal directorio;
  const BusPrivado bus(directorio);
  const auto proxy = ProxyAccesibilidad::arrancar(bus.direccion(), directorio.ruta(), APLICACION);
  ASSERT_TRUE(proxy.has_value()) << texto(proxy.error());

  const auto registro = conectar(bus.direccion());
  ASSERT_EQ(pedir_nombre(registro.get(), "org.a11y.atspi.Registry"), "1");
  const auto impostor = conectar(bus.direccion());
  const auto pagina = conectar(proxy->direccion());

  std::vector<std::string> oidas;
  // The sender is left null, so GLib filters by interface and path only: the impostor's signal
  // would be recorded if the proxy let it through.
  const guint suscripcion = g_dbus_connection_signal_subscribe(
      pagina.get(), nullptr, "org.a11y.atspi.Registry", nullptr, "/org/a11y/atspi/registry", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char* senal, GVariant*, gpointer datos) {
        static_cast<std::vector<std::string>*>(datos)->emplace_back(senal);
      },
      &oidas, nullptr);
  // The subscription's match rule reaches the bus before anything is sent.
  ASSERT_TRUE(g_dbus_connection_flush_sync(pagina.get(), nullptr, nullptr));
  // The flush only sends the rule off from this connection; the proxy still has to pass it on to
  // the bus.
  g_usleep(200 * 1000);

  // Two of the four signals may arrive: this one is dropped for its sender, OtraSenal for its
  // name.
  emitir(impostor.get(), "EventListenerRegistered");
  emitir(registro.get(), "EventListenerRegistered");
  emitir(registro.get(), "OtraSenal");
  // Last, so that everything sent before it has been delivered or dropped once it arrives.
  emitir(registro.get(), "EventListenerDeregistered");
  const auto limite = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  // The iteration does not block, so the deadline is checked even when nothing arrives, and the
  // sleep avoids a busy loop.
  while (oidas.size() < 2 && g_get_monotonic_time() < limite) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
  }
  g_dbus_connection_signal_unsubscribe(pagina.get(), suscripcion);
  EXPECT_EQ(oidas, (std::vector<std::string>{"EventListenerRegistered", "EventListenerDeregistered"}));

  // "1" is the D-Bus reply for becoming the owner; through the proxy it is expected only for the
  // name below the application's own.
  EXPECT_EQ(pedir_nombre(pagina.get(), "org.example.Aplicacion.Sandboxed.WebProcess-1"), "1");
  EXPECT_NE(pedir_nombre(pagina.get(), "org.example.Otra"), "1");
  EXPECT_NE(pedir_nombre(pagina.get(), "org.a11y.atspi.Registry"), "1");
}

}  // namespace
}  // namespace sendal::shell
