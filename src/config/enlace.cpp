#include "config/enlace.h"

#include <cstdint>
#include <optional>
#include <string>

#include "config/caracteres.h"
#include "config/consulta.h"
#include "config/espacios.h"
#include "config/etiqueta.h"
#include "config/porcentaje.h"

namespace sendal {
namespace {

constexpr std::string_view ESQUEMA = "vless://";
constexpr std::string_view FLUJO_VISION = "xtls-rprx-vision";
constexpr std::string_view SERVICIO_GRPC_POR_DEFECTO = "GunService";
constexpr std::string_view HUELLA_POR_DEFECTO = "chrome";
constexpr std::size_t MAXIMO_NOMBRE_SERVIDOR = 253;
constexpr std::size_t MAXIMO_CLAVE_PUBLICA = 128;
constexpr std::size_t MAXIMO_IDENTIFICADOR_CORTO = 32;

std::unexpected<ErrorEnlace> fallo(TipoErrorEnlace tipo) { return std::unexpected(ErrorEnlace{tipo}); }

std::unexpected<ErrorEnlace> caracter_no_permitido(CampoEnlace campo) {
  return std::unexpected(ErrorEnlace{TipoErrorEnlace::CaracterNoPermitido, campo});
}

// Splits `texto` at the first `separador`: returns what follows it and leaves what precedes it in
// `texto`; without a separator `texto` stays whole and the result is empty.
std::string_view separar_tras(std::string_view& texto, char separador) {
  const std::size_t posicion = texto.find(separador);
  if (posicion == std::string_view::npos) return {};
  const std::string_view detras = texto.substr(posicion + 1);
  texto = texto.substr(0, posicion);
  return detras;
}

// Five groups of 8, 4, 4, 4 and 12 hexadecimal digits joined by "-".
bool es_identificador_usuario(std::string_view texto) {
  if (texto.size() != 36) return false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const bool toca_guion = i == 8 || i == 13 || i == 18 || i == 23;
    if (toca_guion ? texto[i] != '-' : !es_hexadecimal(texto[i])) return false;
  }
  return true;
}

// An optional "+" and decimal digits (leading zeros allowed) for a value from 1 to 65535.
std::optional<std::uint16_t> leer_puerto(std::string_view texto) {
  if (texto.starts_with('+')) texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  std::uint32_t valor = 0;
  for (const char c : texto) {
    if (!es_digito(c)) return std::nullopt;
    valor = valor * 10 + static_cast<std::uint32_t>(c - '0');
    if (valor > 65535) return std::nullopt;
  }
  if (valor == 0) return std::nullopt;
  return static_cast<std::uint16_t>(valor);
}

bool es_clave_publica(std::string_view texto) {
  if (texto.size() > MAXIMO_CLAVE_PUBLICA) return false;
  for (const char c : texto) {
    if (!es_alfanumerico(c) && c != '-' && c != '=' && c != '_') return false;
  }
  return true;
}

bool es_identificador_corto(std::string_view texto) {
  if (texto.size() > MAXIMO_IDENTIFICADOR_CORTO) return false;
  for (const char c : texto) {
    if (!es_hexadecimal(c)) return false;
  }
  return true;
}

bool es_nombre_de_huella(std::string_view texto) {
  if (texto.empty()) return false;
  for (const char c : texto) {
    if (!es_alfanumerico(c)) return false;
  }
  return true;
}

// Each decoded query value keeps its own store, since the views stay in use until the node is built.
struct Valor {
  std::string almacen;
  std::string_view texto;
};

}  // namespace

std::expected<Nodo, ErrorEnlace> analizar_enlace(std::string_view entrada) {
  std::string_view resto = recortar_espacios(entrada);
  if (!resto.starts_with(ESQUEMA)) return fallo(TipoErrorEnlace::NoEsVless);
  resto.remove_prefix(ESQUEMA.size());

  // The fragment goes first: a "?" inside it is part of the name, not a query.
  const std::string_view fragmento = separar_tras(resto, '#');
  const std::string_view consulta = separar_tras(resto, '?');

  const std::size_t arroba = resto.find('@');
  if (arroba == std::string_view::npos) return fallo(TipoErrorEnlace::FaltaUsuario);
  const std::string_view usuario = resto.substr(0, arroba);
  const std::string_view servidor_y_puerto = resto.substr(arroba + 1);
  if (!es_identificador_usuario(usuario)) return fallo(TipoErrorEnlace::FaltaUsuario);

  const std::size_t dos_puntos = servidor_y_puerto.rfind(':');
  if (dos_puntos == std::string_view::npos) return fallo(TipoErrorEnlace::FaltaServidor);
  const std::string_view host = servidor_y_puerto.substr(0, dos_puntos);
  if (!es_nombre_de_host(host)) return caracter_no_permitido(CampoEnlace::Servidor);
  const std::optional<std::uint16_t> puerto = leer_puerto(servidor_y_puerto.substr(dos_puntos + 1));
  if (!puerto) return fallo(TipoErrorEnlace::PuertoInvalido);

  const ParesConsulta pares = pares_de_consulta(consulta);
  const auto leer = [&pares](Valor& valor, std::string_view clave) {
    valor.texto = decodificar_porcentaje(valor_de(pares, clave), valor.almacen);
  };
  Valor seguridad, nombre_servidor, clave_publica, identificador_corto, flujo, huella, tipo, servicio;

  leer(seguridad, "security");
  if (seguridad.texto != "reality") return fallo(TipoErrorEnlace::NoEsReality);

  leer(nombre_servidor, "sni");
  if (nombre_servidor.texto.size() > MAXIMO_NOMBRE_SERVIDOR) return fallo(TipoErrorEnlace::ServidorDemasiadoLargo);
  if (!nombre_servidor.texto.empty() && !es_nombre_de_host(nombre_servidor.texto)) {
    return caracter_no_permitido(CampoEnlace::NombreDeServidor);
  }

  leer(clave_publica, "pbk");
  if (clave_publica.texto.empty()) return fallo(TipoErrorEnlace::FaltaClavePublica);
  if (!es_clave_publica(clave_publica.texto)) return caracter_no_permitido(CampoEnlace::ClavePublica);

  leer(identificador_corto, "sid");
  if (!es_identificador_corto(identificador_corto.texto)) return caracter_no_permitido(CampoEnlace::IdentificadorCorto);

  leer(flujo, "flow");
  leer(huella, "fp");
  leer(tipo, "type");
  const bool es_grpc = tipo.texto == "grpc";
  std::string_view servicio_grpc;
  if (es_grpc) {
    leer(servicio, "servicename");
    servicio_grpc = es_nombre_de_host(servicio.texto) ? servicio.texto : SERVICIO_GRPC_POR_DEFECTO;
  }

  return Nodo{
      .uuid = std::string(usuario),
      .host = std::string(host),
      .port = *puerto,
      .sni = std::string(nombre_servidor.texto),
      .public_key = std::string(clave_publica.texto),
      .short_id = std::string(identificador_corto.texto),
      .fingerprint = std::string(es_nombre_de_huella(huella.texto) ? huella.texto : HUELLA_POR_DEFECTO),
      // The vision flow needs a raw TLS stream, which gRPC does not give.
      .flow = std::string(!es_grpc && flujo.texto == FLUJO_VISION ? FLUJO_VISION : std::string_view{}),
      .transport = es_grpc ? "grpc" : "tcp",
      .grpc_service = std::string(servicio_grpc),
      .label = etiqueta_limpia(fragmento, host, *puerto),
  };
}

}  // namespace sendal
