#include "shell/shell.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/aceleracion.h"
#include "shell/aislamiento.h"
#include "shell/ajustes_vista.h"
#include "shell/automatizacion.h"
#include "shell/barrido_memoria.h"
#include "shell/error_shell.h"
#include "shell/esquema_app.h"
#include "shell/fin_de_sesion.h"
#include "shell/guardia_navegacion.h"
#include "shell/instancia_unica.h"
#include "shell/objeto_g.h"
#include "shell/pantalla_perdida.h"
#include "shell/peculiaridades_webkit.h"
#include "shell/puente.h"
#include "shell/senales_de_fin.h"
#include "shell/vigilancia_pagina.h"

namespace sendal::shell {
namespace {

std::string pantalla_pedida() {
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* valor = std::getenv(variable);
    if (valor != nullptr && *valor != '\0') return valor;
  }
  return "no hay DISPLAY ni WAYLAND_DISPLAY";
}

// The X display GTK opened, whose socket the web process's sandbox must share; none on Wayland.
std::optional<std::string> pantalla_x11() {
  GdkDisplay* pantalla = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(pantalla)) return std::nullopt;
  return gdk_display_get_name(pantalla);
}

ObjetoG<GtkWindow> crear_ventana(const ConfiguracionVentana& configuracion, GtkWidget* contenido) {
  auto ventana = poseer_objeto(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  gtk_window_set_role(ventana.get(), configuracion.etiqueta.c_str());
  gtk_window_set_title(ventana.get(), configuracion.titulo.c_str());
  // Without a header bar GTK 3 leaves the frame to the window manager, so these sizes are the inner size.
  gtk_window_set_default_size(ventana.get(), configuracion.ancho, configuracion.alto);
  GdkGeometry minimo{};
  minimo.min_width = configuracion.ancho_minimo;
  minimo.min_height = configuracion.alto_minimo;
  gtk_window_set_geometry_hints(ventana.get(), nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(ventana.get(), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(ventana.get(), TRUE);
  gtk_window_set_decorated(ventana.get(), TRUE);
  gtk_container_add(GTK_CONTAINER(ventana.get()), contenido);
  // The window shows its own background until the view first draws, the view its own until the page paints:
  // both take the page's, so the window never flashes the theme's light colour first.
  const auto estilo = ObjetoG<GtkCssProvider>::adoptar(gtk_css_provider_new());
  const std::string regla = "window { background-color: " + configuracion.fondo + "; }";
  if (gtk_css_provider_load_from_data(estilo.get(), regla.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(ventana.get())),
                                   GTK_STYLE_PROVIDER(estilo.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  return ventana;
}

// The id the session manager started this program with, if it did: the programs Sendal starts (the
// browser, say) must not present themselves to the session with it.
std::string tomar_arranque_de_sesion() {
  const char* valor = std::getenv("DESKTOP_AUTOSTART_ID");
  std::string arranque = valor != nullptr ? valor : "";
  ::unsetenv("DESKTOP_AUTOSTART_ID");
  return arranque;
}

// The window's run, from the single instance to the window's end: everything it made is gone, the
// commands' threads and the state with them, when it returns.
std::expected<void, std::string> ejecutar_ventana(const ConfiguracionShell& configuracion,
                                                  std::function<Preparacion()> preparar, const std::string& arranque) {
  InstanciaUnica instancia(configuracion.identificador);
  if (instancia.cedida_a_otra()) return {};
  // Goes after the program's end, whose completion is the answer the session waits for.
  const FinDeSesion sesion(instancia.bus(), configuracion.identificador, arranque, [] { gtk_main_quit(); });
  // Before anything is shown: a start that is refused here shows no window at all.
  auto registro = preparar();
  if (!registro) return std::unexpected(registro.error());

  const bool automatizada = automatizacion_pedida();
  // WebKit fixes its sandbox when it starts its first process; where the sandbox cannot be built or cannot
  // reach the display, the web process would never start (or the program would abort), so the page then
  // runs unconfined.
  const auto aislamiento = probar_aislamiento(pantalla_x11());
  if (!aislamiento) std::cerr << "la pagina se muestra sin aislamiento: " << texto(aislamiento.error()) << '\n';
  // The page keeps nothing between runs, so WebKit keeps its website data in memory too: no cache,
  // cookie or HSTS files beside the user's data, and a test run sees nothing of an earlier one.
  const auto datos = ObjetoG<WebKitWebsiteDataManager>::adoptar(webkit_website_data_manager_new_ephemeral());
  const auto contexto =
      ObjetoG<WebKitWebContext>::adoptar(webkit_web_context_new_with_website_data_manager(datos.get()));
  webkit_web_context_set_sandbox_enabled(contexto.get(), aislamiento.has_value());
  // WebKit lets the sandboxed page's process read this directory.
  if (configuracion.modulo_pagina) {
    webkit_web_context_set_web_extensions_directory(contexto.get(), configuracion.modulo_pagina->c_str());
  }
  // Unconfined, the page's process reaches the accessibility bus by itself.
  std::optional<ProxyAccesibilidad> accesibilidad;
  if (aislamiento) {
    auto abierto = abrir_bus_accesibilidad_a_la_pagina(contexto.get(), configuracion.identificador);
    if (!abierto) {
      std::cerr << "un lector de pantalla que arranque despues no oira la pagina: " << abierto.error() << '\n';
    } else if (*abierto) {
      accesibilidad.emplace(std::move(**abierto));
    }
  }
  webkit_web_context_set_automation_allowed(contexto.get(), automatizada);
  registrar_esquema_app(contexto.get(), configuracion.politica_contenido);
  const auto ajustes = ajustes_vista(politica_de_la_maquina());
  const auto vista = poseer_objeto(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto.get(), "settings", ajustes.get(),
                   "is-controlled-by-automation", static_cast<gboolean>(automatizada), nullptr)));
  GdkRGBA fondo{};
  if (gdk_rgba_parse(&fondo, configuracion.ventana.fondo.c_str())) {
    webkit_web_view_set_background_color(vista.get(), &fondo);
  }
  const auto ventana = crear_ventana(configuracion.ventana, GTK_WIDGET(vista.get()));

  // Signal connections after the objects their handlers use, so they are undone first.
  const ConexionSenal cierre(ventana.get(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const ConexionSenal guardia = guardar_navegacion(vista.get());
  const VigilanciaPagina vigilancia(vista.get());
  const auto sesiones = automatizada ? ceder_ventana_a_sesiones(contexto.get(), vista.get(), ventana.get())
                                     : std::vector<ConexionSenal>{};

  // The registry exists before the page loads, so no call can find it missing.
  std::optional<Puente> puente;
  try {
    puente.emplace(vista.get(), std::move(*registro));
  } catch (const std::system_error& fallo) {
    return std::unexpected(texto({TipoErrorShell::SinHilo, fallo.what()}));
  }
  // Declared after the bridge, so it is gone before the bridge goes.
  const PantallaPerdida pantalla(gdk_display_get_default(), [&puente] { puente->terminar(); });
  const std::string direccion = std::string(DIRECCION_APP) + configuracion.ventana.pagina;
  webkit_web_view_load_uri(vista.get(), direccion.c_str());
  gtk_widget_show_all(GTK_WIDGET(ventana.get()));
  gtk_window_present(ventana.get());
  instancia.presentar_al_activar(ventana.get());
  gtk_main();
  return {};
}

}  // namespace

std::expected<void, std::string> ejecutar(const ConfiguracionShell& configuracion,
                                          std::function<Preparacion()> preparar) {
  // First, while no other thread can read the environment.
  const std::string arranque = tomar_arranque_de_sesion();
  recoger_monton_entero();
  marcar_con_un_hilo();
  apagar_vigilancia_memoria();
  // This process's allocator; the page's process gets the same from its module.
  espaciar_barrido_memoria();
  // The program name becomes the window class (and the Wayland app id), so desktops match the application.
  g_set_prgname(configuracion.identificador.c_str());
  g_set_application_name(configuracion.nombre.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(texto({TipoErrorShell::SinPantalla, pantalla_pedida()}));
  }
  // From here on a logout, a shutdown or Ctrl+C ends the program as closing the window does.
  const SenalesDeFin senales([] { gtk_main_quit(); });
  auto resultado = ejecutar_ventana(configuracion, std::move(preparar), arranque);
  senales.acabar_como_la_senal();
  return resultado;
}

}  // namespace sendal::shell
