#include <gio/gio.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "apoyo/bus_privado.h"
#include "apoyo/directorio_temporal.h"
#include "shell/fin_de_sesion.h"
#include "shell/senales_de_fin.h"

// How the program is told to end besides its window: signals through the main loop, and a session
// manager of the test's own on a private bus, as gnome-session speaks to its clients.
namespace sendal::shell {
namespace {

using namespace std::chrono_literals;
using prueba::BusPrivado;
using prueba::conectar;
using prueba::DirectorioTemporal;
using prueba::pedir_nombre;

// Runs the default context's loop until `hecho` or five seconds.
template <class F>
bool iterar_hasta(F hecho) {
  const auto limite = std::chrono::steady_clock::now() + 5s;
  while (!hecho() && std::chrono::steady_clock::now() < limite) g_main_context_iteration(nullptr, FALSE);
  return hecho();
}

// Runs the default context's loop for a while: what was sent meanwhile has had its chance to arrive.
void iterar_un_rato() {
  const auto limite = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < limite) g_main_context_iteration(nullptr, FALSE);
}

TEST(SenalesDeFin, CadaSenalLlegaPorElBuclePrincipalYSoloLaPrimeraCuenta) {
  for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(senal);
    int llamadas = 0;
    const SenalesDeFin senales([&] { ++llamadas; });
    ASSERT_EQ(::raise(senal), 0);
    EXPECT_EQ(llamadas, 0) << "nothing runs in the signal handler";
    ASSERT_TRUE(iterar_hasta([&] { return llamadas > 0; }));
    ASSERT_EQ(::raise(senal), 0);
    iterar_un_rato();
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(senales.recibida(), senal);
  }
}

TEST(SenalesDeFin, AlAcabarElProcesoTerminaPorLaSenalRecibida) {
  // GLib hands signals over from a thread of its own, which a plain fork would not have.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const SenalesDeFin senales([] {});
        ::raise(SIGHUP);
        iterar_hasta([&] { return senales.recibida() != 0; });
        senales.acabar_como_la_senal();
      },
      ::testing::KilledBySignal(SIGHUP), "");
  const SenalesDeFin sin_senal([] {});
  sin_senal.acabar_como_la_senal();  // returns: nothing was received
  SUCCEED();
}

// A session manager that registers one client and records what that client calls.
class GestorDePrueba {
 public:
  explicit GestorDePrueba(const std::string& direccion) : conexion_(conectar(direccion)) {
    GError* error = nullptr;
    nodos_ = g_dbus_node_info_new_for_xml(XML, &error);
    EXPECT_NE(nodos_, nullptr) << (error != nullptr ? error->message : "");
    static const GDBusInterfaceVTable tabla{atender, nullptr, nullptr, {}};
    g_dbus_connection_register_object(conexion_.get(), "/org/gnome/SessionManager", nodos_->interfaces[0], &tabla,
                                      this, nullptr, nullptr);
    g_dbus_connection_register_object(conexion_.get(), CLIENTE, nodos_->interfaces[1], &tabla, this, nullptr, nullptr);
    EXPECT_EQ(pedir_nombre(conexion_.get(), "org.gnome.SessionManager"), "1");
  }
  ~GestorDePrueba() { g_dbus_node_info_unref(nodos_); }

  void emitir(const char* senal, GVariant* argumentos) {
    ASSERT_TRUE(g_dbus_connection_emit_signal(conexion_.get(), nullptr, CLIENTE, "org.gnome.SessionManager.ClientPrivate",
                                              senal, argumentos, nullptr));
    ASSERT_TRUE(g_dbus_connection_flush_sync(conexion_.get(), nullptr, nullptr));
  }

  std::vector<std::string> llamadas;

 private:
  static constexpr const char* CLIENTE = "/org/gnome/SessionManager/Client7";
  static constexpr const char* XML = R"(<node>
    <interface name="org.gnome.SessionManager">
      <method name="RegisterClient"><arg type="s" direction="in"/><arg type="s" direction="in"/>
        <arg type="o" direction="out"/></method>
      <method name="UnregisterClient"><arg type="o" direction="in"/></method>
    </interface>
    <interface name="org.gnome.SessionManager.ClientPrivate">
      <method name="EndSessionResponse"><arg type="b" direction="in"/><arg type="s" direction="in"/></method>
      <signal name="QueryEndSession"><arg type="u"/></signal>
      <signal name="EndSession"><arg type="u"/></signal>
      <signal name="Stop"/>
    </interface>
  </node>)";

  static void atender(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo,
                      GVariant* argumentos, GDBusMethodInvocation* invocacion, gpointer datos) {
    auto& gestor = *static_cast<GestorDePrueba*>(datos);
    gchar* texto = g_variant_print(argumentos, FALSE);
    gestor.llamadas.push_back(std::string(metodo) + texto);
    g_free(texto);
    g_dbus_method_invocation_return_value(
        invocacion, std::string_view(metodo) == "RegisterClient" ? g_variant_new("(o)", CLIENTE) : nullptr);
  }

  prueba::ConexionG conexion_;
  GDBusNodeInfo* nodos_ = nullptr;
};

int cuantas(const std::vector<std::string>& llamadas, std::string_view metodo) {
  return static_cast<int>(std::ranges::count_if(llamadas, [&](const std::string& l) { return l.starts_with(metodo); }));
}

// Asks whether the session may end until the client answers: its subscription is then in place.
bool preguntar_hasta_respuesta(GestorDePrueba& gestor) {
  for (int vuelta = 0; vuelta < 50; ++vuelta) {
    gestor.emitir("QueryEndSession", g_variant_new("(u)", 0U));
    const auto limite = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < limite) g_main_context_iteration(nullptr, FALSE);
    if (cuantas(gestor.llamadas, "EndSessionResponse") > 0) return true;
  }
  return false;
}

// Asked whether the session may end, the client says yes and goes on; told that it ends, it starts the
// program's end, and answers only once that end is done (when it goes), then leaves the session. Told to
// stop, it ends too, with nothing to answer.
TEST(FinDeSesion, AlTerminarLaSesionSeTerminaYSeRespondeDespuesDelFin) {
  const DirectorioTemporal directorio;
  const BusPrivado bus(directorio);
  const auto cliente = conectar(bus.direccion());
  for (const char* pedido : {"EndSession", "Stop"}) {
    SCOPED_TRACE(pedido);
    GestorDePrueba gestor(bus.direccion());
    const bool fin_de_sesion = std::string_view(pedido) == "EndSession";
    int terminaciones = 0;
    {
      const FinDeSesion fin(cliente.get(), "tech.orvane.sendal", "arranque-1", [&] { ++terminaciones; });
      ASSERT_TRUE(iterar_hasta([&] { return !gestor.llamadas.empty(); }));
      EXPECT_EQ(gestor.llamadas.front(), "RegisterClient('tech.orvane.sendal', 'arranque-1')");
      ASSERT_TRUE(preguntar_hasta_respuesta(gestor));
      EXPECT_EQ(terminaciones, 0) << "a question is not the end";
      const int respuestas = cuantas(gestor.llamadas, "EndSessionResponse");

      gestor.emitir(pedido, fin_de_sesion ? g_variant_new("(u)", 0U) : nullptr);
      ASSERT_TRUE(iterar_hasta([&] { return terminaciones > 0; }));
      iterar_un_rato();
      EXPECT_EQ(cuantas(gestor.llamadas, "EndSessionResponse"), respuestas) << "no answer before the end is done";
      EXPECT_EQ(terminaciones, 1);
      gestor.llamadas.clear();
    }
    ASSERT_TRUE(iterar_hasta([&] { return cuantas(gestor.llamadas, "UnregisterClient") > 0; }));
    std::vector<std::string> esperadas;
    if (fin_de_sesion) esperadas.emplace_back("EndSessionResponse(true, '')");
    esperadas.emplace_back("UnregisterClient('/org/gnome/SessionManager/Client7',)");
    EXPECT_EQ(gestor.llamadas, esperadas);
  }
}

TEST(FinDeSesion, SinGestorDeSesionNoPasaNada) {
  const DirectorioTemporal directorio;
  const BusPrivado bus(directorio);
  const auto cliente = conectar(bus.direccion());
  int terminaciones = 0;
  {
    // Gone before any answer: the call is cancelled and its answer finds nothing.
    const FinDeSesion pronto(cliente.get(), "tech.orvane.sendal", "", [&] { ++terminaciones; });
  }
  {
    const FinDeSesion fin(cliente.get(), "tech.orvane.sendal", "", [&] { ++terminaciones; });
    const FinDeSesion sin_bus(nullptr, "tech.orvane.sendal", "", [&] { ++terminaciones; });
    iterar_un_rato();
  }
  iterar_un_rato();
  EXPECT_EQ(terminaciones, 0);
}

}  // namespace
}  // namespace sendal::shell
