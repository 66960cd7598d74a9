#include "config/enlace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "comun/caracteres.h"
#include "comun/espacios.h"
#include "config/consulta.h"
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
  if (texto.size() != 36 || texto[8] != '-' || texto[13] != '-' || texto[18] != '-' || texto[23] != '-') return false;
  return todo_de_clase(texto.substr(0, 8), HEXADECIMAL) && todo_de_clase(texto.substr(9, 4), HEXADECIMAL) &&
         todo_de_clase(texto.substr(14, 4), HEXADECIMAL) && todo_de_clase(texto.substr(19, 4), HEXADECIMAL) &&
         todo_de_clase(texto.substr(24), HEXADECIMAL);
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

bool es_nombre_de_servidor(std::string_view texto) { return texto.empty() || es_nombre_de_host(texto); }

bool es_clave_publica(std::string_view texto) {
  return !texto.empty() && texto.size() <= MAXIMO_CLAVE_PUBLICA && todo_de_clase(texto, DE_CLAVE);
}

bool es_identificador_corto(std::string_view texto) {
  return texto.size() <= MAXIMO_IDENTIFICADOR_CORTO && todo_de_clase(texto, HEXADECIMAL);
}

bool es_nombre_de_huella(std::string_view texto) { return !texto.empty() && todo_de_clase(texto, ALFANUMERICO); }

// A query value after percent-decoding, and whether it passes the rule of its field.
struct ValorRevisado {
  std::string texto;
  bool valido;
};

// A value that passes its rule as written holds no "%" and no byte above 0x7F (no rule admits them), so
// it decodes to itself; only the others are decoded before they are judged.
ValorRevisado revisar_valor(std::string_view crudo, bool (*regla)(std::string_view)) {
  if (regla(crudo)) return {std::string(crudo), true};
  std::string texto = decodificar_porcentaje(crudo);
  const bool valido = regla(texto);
  return {std::move(texto), valido};
}

// Whether the value, percent-decoded, is exactly `esperado`.
bool coincide_decodificado(std::string_view crudo, std::string_view esperado) {
  return crudo == esperado || decodificar_porcentaje(crudo) == esperado;
}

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

  const ValoresConsulta valores = leer_consulta(consulta);
  if (!coincide_decodificado(valores[ClaveConsulta::Security], "reality")) return fallo(TipoErrorEnlace::NoEsReality);

  ValorRevisado sni = revisar_valor(valores[ClaveConsulta::Sni], es_nombre_de_servidor);
  if (sni.texto.size() > MAXIMO_NOMBRE_SERVIDOR) return fallo(TipoErrorEnlace::ServidorDemasiadoLargo);
  if (!sni.valido) return caracter_no_permitido(CampoEnlace::NombreDeServidor);

  ValorRevisado clave_publica = revisar_valor(valores[ClaveConsulta::Pbk], es_clave_publica);
  if (clave_publica.texto.empty()) return fallo(TipoErrorEnlace::FaltaClavePublica);
  if (!clave_publica.valido) return caracter_no_permitido(CampoEnlace::ClavePublica);

  ValorRevisado identificador_corto = revisar_valor(valores[ClaveConsulta::Sid], es_identificador_corto);
  if (!identificador_corto.valido) return caracter_no_permitido(CampoEnlace::IdentificadorCorto);

  ValorRevisado huella = revisar_valor(valores[ClaveConsulta::Fp], es_nombre_de_huella);
  const bool es_grpc = coincide_decodificado(valores[ClaveConsulta::Type], "grpc");
  // The vision flow needs a raw TLS stream, which gRPC does not give.
  const bool es_vision = !es_grpc && coincide_decodificado(valores[ClaveConsulta::Flow], FLUJO_VISION);
  std::string servicio_grpc;
  if (es_grpc) {
    ValorRevisado servicio = revisar_valor(valores[ClaveConsulta::ServiceName], es_nombre_de_host);
    servicio_grpc = servicio.valido ? std::move(servicio.texto) : std::string(SERVICIO_GRPC_POR_DEFECTO);
  }

  return Nodo{.uuid = std::string(usuario),
              .host = std::string(host),
              .port = *puerto,
              .sni = std::move(sni.texto),
              .public_key = std::move(clave_publica.texto),
              .short_id = std::move(identificador_corto.texto),
              .fingerprint = huella.valido ? std::move(huella.texto) : std::string(HUELLA_POR_DEFECTO),
              .flow = es_vision ? std::string(FLUJO_VISION) : std::string(),
              .transport = es_grpc ? "grpc" : "tcp",
              .grpc_service = std::move(servicio_grpc),
              .label = etiqueta_limpia(fragmento, host, *puerto)};
}

}  // namespace sendal
