#include <gio/gio.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "apoyo/directorio_temporal.h"
#include "apoyo/variable_entorno.h"
#include "proteccion/proxy_gnome.h"

// The program changes GNOME's proxy from its command thread while GTK's main loop runs on the main thread.
// With GLib's keyfile backend (GSETTINGS_BACKEND=keyfile, the end-to-end tests' store) that loop must not
// get to reload the file while the command thread writes it: each write is checked on disk. Alone in its
// program, since the session's backend is made once per process, from the environment.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::VariableEntorno;

std::string en_disco(const std::filesystem::path& archivo, const char* grupo, const char* clave) {
  GKeyFile* leido = g_key_file_new();
  g_key_file_load_from_file(leido, archivo.c_str(), G_KEY_FILE_NONE, nullptr);
  gchar* valor = g_key_file_get_value(leido, grupo, clave, nullptr);
  std::string texto = valor != nullptr ? valor : "(nada)";
  g_free(valor);
  g_key_file_free(leido);
  return texto;
}

TEST(GnomeDesdeOtroHilo, NingunaEscrituraSePierdeMientrasCorreElBuclePrincipal) {
  if (!hay_ajustes_gnome()) GTEST_SKIP() << "GNOME's proxy schema (gsettings-desktop-schemas) is not installed";
  const DirectorioTemporal configuracion;
  const VariableEntorno respaldo("GSETTINGS_BACKEND", "keyfile");
  const VariableEntorno directorio("XDG_CONFIG_HOME", configuracion.ruta().string());
  const auto archivo = configuracion / "glib-2.0/settings/keyfile";
  auto proxy = proxy_gnome();

  constexpr int VUELTAS = 400;
  std::string primer_fallo;
  int fallos = 0;
  GMainLoop* bucle = g_main_loop_new(nullptr, FALSE);
  std::thread carril([&] {
    std::minstd_rand azar(7);
    for (int vuelta = 0; vuelta < VUELTAS; ++vuelta) {
      const std::uint16_t socks = vuelta % 2 == 0 ? 10808 : 20808;
      const std::uint16_t http = socks + 1;
      if (!proxy->apuntar_a_locales(socks, http)) {
        if (fallos++ == 0) primer_fallo = "vuelta " + std::to_string(vuelta) + ": apuntar_a_locales falló";
        continue;
      }
      const std::string esperado = "'127.0.0.1' " + std::to_string(http) + " " + std::to_string(socks) + " 'manual'";
      const std::string visto = en_disco(archivo, "system/proxy/http", "host") + " " +
                                en_disco(archivo, "system/proxy/http", "port") + " " +
                                en_disco(archivo, "system/proxy/socks", "port") + " " +
                                en_disco(archivo, "system/proxy", "mode");
      if (visto != esperado && fallos++ == 0) {
        primer_fallo = "vuelta " + std::to_string(vuelta) + ": " + visto + " en vez de " + esperado;
      }
      // Leaves the file's change notices time to reach the main loop between writes, as between commands.
      std::this_thread::sleep_for(std::chrono::microseconds(azar() % 3000));
    }
    g_idle_add_once([](gpointer datos) { g_main_loop_quit(static_cast<GMainLoop*>(datos)); }, bucle);
  });
  g_main_loop_run(bucle);
  carril.join();
  g_main_loop_unref(bucle);
  EXPECT_EQ(fallos, 0) << primer_fallo;
}

}  // namespace
}  // namespace sendal
