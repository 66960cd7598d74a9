/*
 * Gives a test its own D-Bus daemon and plain helpers to talk to it over GDBus. The daemon must be
 * constructed first, its address then opens connections, and a connection can ask for a name. The
 * object must outlive the connections made from its address, because its end takes the daemon with
 * it.
 */
#pragma once

#include <gio/gio.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "apoyo/directorio_temporal.h"
#include "comun/proceso.h"

namespace sendal::prueba {

// A private bus daemon, ended with the test.
class BusPrivado {
 public:
  explicit BusPrivado(const DirectorioTemporal& directorio)
      : direccion_("unix:path=" + (directorio / "bus").native()) {
    auto proceso = lanzar({.ejecutable = "dbus-daemon",
                           .argumentos = {"--session", "--nofork", "--address=" + direccion_, "--print-address=1"},
                           .salida = DestinoEstandar::Tuberia});
    if (!proceso) throw std::runtime_error("dbus-daemon: " + std::to_string(proceso.error()));
    proceso_.emplace(std::move(*proceso));
    // The daemon prints its address once it listens.
    pollfd vigilado{.fd = proceso_->salida().numero(), .events = POLLIN, .revents = 0};
    char byte = 0;
    // A daemon that dies early closes its pipe: poll then answers 1 at the hangup but read gives
    // 0, so the failure comes at once and not after the ten seconds. The byte's value does not
    // matter, since the address was chosen here.
    if (::poll(&vigilado, 1, 10000) != 1 || ::read(vigilado.fd, &byte, 1) != 1) {
      throw std::runtime_error("dbus-daemon no escucha");
    }
  }

  [[nodiscard]] const std::string& direccion() const { return direccion_; }

 private:
  std::string direccion_;
  std::optional<ProcesoHijo> proceso_;
};

using ConexionG = std::unique_ptr<GDBusConnection, decltype(&g_object_unref)>;

inline ConexionG conectar(const std::string& direccion) {
  GError* error = nullptr;
  auto* conexion = g_dbus_connection_new_for_address_sync(
      direccion.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (conexion == nullptr) {
    const std::string mensaje = error->message;
    g_error_free(error);
    throw std::runtime_error(mensaje);
  }
  return {conexion, g_object_unref};
}

// RequestName's answer: 1 for the primary owner, or the error's name when the call was refused.
inline std::string pedir_nombre(GDBusConnection* conexion, const char* nombre) {
  // With flags 0 a name that another connection owns puts the caller in its queue, and the answer
  // is "2".
  GError* error = nullptr;
  GVariant* respuesta =
      g_dbus_connection_call_sync(conexion, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", nombre, 0U), G_VARIANT_TYPE("(u)"),
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (respuesta == nullptr) {
    // Null for a local failure such as the 5000 ms timeout, which has no D-Bus error name; the
    // message stands in then. g_free accepts the null.
    char* remoto = g_dbus_error_get_remote_error(error);
    std::string nombre_error = remoto != nullptr ? remoto : error->message;
    g_free(remoto);
    g_error_free(error);
    return nombre_error;
  }
  guint32 codigo = 0;
  g_variant_get(respuesta, "(u)", &codigo);
  g_variant_unref(respuesta);
  return std::to_string(codigo);
}

}  // namespace sendal::prueba
