// A client that reaches the network as GNOME applications do: GIO's socket client, with whatever proxy
// GIO's resolver finds (the test points the resolver at GNOME's settings through the environment). It
// fetches http://<host>:<port><path> (path "/" by default) with a plain HTTP/1.0 request and prints the
// proxy it went through ("directo" without one), the size of the answer's body and its SHA-256.
//
//   cliente_gio 127.0.0.1 8000    ->   proxy http://127.0.0.1:10809
//                                      cuerpo 300000
//                                      sha256 4f0f...

#include <gio/gio.h>

#include <iostream>
#include <string>
#include <string_view>

namespace {

int fallar(const char* paso, GError* error) {
  std::cerr << paso << ": " << (error != nullptr ? error->message : "?") << '\n';
  g_clear_error(&error);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "uso: cliente_gio <host> <puerto> [<ruta>]\n";
    return 2;
  }
  const std::string autoridad = std::string(argv[1]) + ":" + argv[2];
  const std::string ruta = argc == 4 ? argv[3] : "/";
  GError* error = nullptr;
  GSocketClient* cliente = g_socket_client_new();
  g_socket_client_set_timeout(cliente, 20);
  GSocketConnection* conexion =
      g_socket_client_connect_to_uri(cliente, ("http://" + autoridad + ruta).c_str(), 80, nullptr, &error);
  if (conexion == nullptr) return fallar("conectar", error);

  GSocketAddress* remota = g_socket_connection_get_remote_address(conexion, nullptr);
  if (remota != nullptr && G_IS_PROXY_ADDRESS(remota)) {
    GProxyAddress* proxy = G_PROXY_ADDRESS(remota);
    GInetSocketAddress* direccion = G_INET_SOCKET_ADDRESS(remota);
    gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(direccion));
    std::cout << "proxy " << g_proxy_address_get_protocol(proxy) << "://" << host << ':'
              << g_inet_socket_address_get_port(direccion) << '\n';
    g_free(host);
  } else {
    std::cout << "directo\n";
  }
  if (remota != nullptr) g_object_unref(remota);

  const std::string peticion = "GET " + ruta + " HTTP/1.0\r\nHost: " + autoridad + "\r\n\r\n";
  GOutputStream* salida = g_io_stream_get_output_stream(G_IO_STREAM(conexion));
  if (!g_output_stream_write_all(salida, peticion.data(), peticion.size(), nullptr, nullptr, &error)) {
    return fallar("escribir", error);
  }
  std::string respuesta;
  GInputStream* entrada = g_io_stream_get_input_stream(G_IO_STREAM(conexion));
  char bloque[16384];
  while (true) {
    const gssize leido = g_input_stream_read(entrada, bloque, sizeof bloque, nullptr, &error);
    if (leido < 0) return fallar("leer", error);
    if (leido == 0) break;
    respuesta.append(bloque, static_cast<std::size_t>(leido));
  }
  const auto fin_cabecera = respuesta.find("\r\n\r\n");
  if (!respuesta.starts_with("HTTP/1.") || fin_cabecera == std::string::npos) {
    std::cerr << "respuesta sin cabecera HTTP\n";
    return 1;
  }
  const auto cuerpo = std::string_view(respuesta).substr(fin_cabecera + 4);
  gchar* resumen = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(cuerpo.data()),
                                               cuerpo.size());
  std::cout << "cuerpo " << cuerpo.size() << "\nsha256 " << resumen << '\n';
  g_free(resumen);
  g_object_unref(conexion);
  g_object_unref(cliente);
  return 0;
}
