#include "catalog/lector_catalogo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/caracteres.h"
#include "comun/describir_json.h"
#include "comun/rellenar.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

enum class Clase { Cadena, Entero, Flotante, Verdadero, Falso, Nulo, Objeto, Lista };

// A value seen where a typed field was expected. Containers are not consumed (only their opening
// bracket is looked at); scalars are: `texto` is a number's literal or a string's decoded text.
struct Valor {
  Clase clase = Clase::Nulo;
  std::size_t inicio = 0;
  std::string_view texto;
};

// The error, still without its line and column, and the byte where it was found.
struct Fallo {
  ErrorLectura error;
  std::size_t posicion = 0;
};

// Returns the position of the first byte from `desde` that ends a plain stretch of string content ('"',
// '\\' or a control character), or the size of the text when there is none; sets `alto` when a byte of
// 0x80 or more was passed over (and leaves it as it was otherwise), since only those need the UTF-8 check.
std::size_t fin_de_tramo_simple(std::string_view texto, std::size_t desde, bool& alto) {
  std::size_t j = desde;
  for (; j < texto.size(); ++j) {
    const auto b = static_cast<unsigned char>(texto[j]);
    if (b < 0x20 || b == '"' || b == '\\') break;
    if (b >= 0x80) alto = true;
  }
  return j;
}

std::string describir(const Valor& v) {
  switch (v.clase) {
    case Clase::Cadena: return describir_json(ClaseJson::Cadena, v.texto);
    case Clase::Entero: return describir_json(ClaseJson::Entero, v.texto);
    case Clase::Flotante: return describir_json(ClaseJson::Flotante, v.texto);
    case Clase::Verdadero: return describir_json(ClaseJson::Booleano, "true");
    case Clase::Falso: return describir_json(ClaseJson::Booleano, "false");
    case Clase::Nulo: return describir_json(ClaseJson::Nulo);
    case Clase::Objeto: return describir_json(ClaseJson::Objeto);
    case Clase::Lista: return describir_json(ClaseJson::Lista);
  }
  std::unreachable();
}

class Lector;

// One listed key of a record: its name and how its value is read into the record.
template <class Registro>
struct Campo {
  std::string_view nombre;
  bool (*leer)(Lector&, Registro&);
};

template <class Registro>
struct Forma;

class Lector {
 public:
  explicit Lector(std::string_view texto) : t_(texto) {}

  std::optional<Catalogo> documento();
  [[nodiscard]] const Fallo& fallo() const { return fallo_; }

  bool leer_u32(std::uint32_t& destino);
  bool leer_texto(std::string& destino);
  bool leer_booleano(bool& destino);
  bool leer_nodos(std::vector<NodoCatalogo>& destino);

 private:
  template <class Registro>
  bool leer_registro(Registro& registro);
  template <class Registro>
  bool leer_miembros(Registro& registro);
  template <class Registro>
  bool leer_elementos(Registro& registro);

  bool leer_valor(Valor& valor);
  bool saltar_valor();
  bool saltar_escalar();
  bool leer_cadena(std::string_view* texto);
  bool leer_cadena_escapada(std::size_t contenido, bool alto, std::string_view* texto);
  bool leer_escape(std::string* destino);
  bool leer_cuatro_hex(char32_t& unidad);
  bool leer_numero(std::string_view& literal, bool& entero);
  bool leer_palabra(std::string_view palabra);
  bool validar_utf8(std::size_t desde, std::size_t hasta);

  bool abrir(bool& vacio);
  bool seguir(char cierre, bool& cerrado);
  bool leer_clave(std::string_view* clave);

  bool tipo_invalido(const Valor& valor, std::string_view esperado);
  bool fallar(std::size_t posicion, TipoErrorLectura tipo, std::string encontrado = {}, std::string esperado = {});
  bool fallar_aqui(TipoErrorLectura tipo) { return fallar(i_, tipo); }

  void saltar_espacios() {
    while (!fin() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  [[nodiscard]] bool fin() const { return i_ >= t_.size(); }

  std::string_view t_;
  std::size_t i_ = 0;
  // The decoded text of the last string read that held escapes (strings without any are read in place).
  std::string escrita_;
  Fallo fallo_{};
};

template <>
struct Forma<Catalogo> {
  static constexpr std::string_view nombre = "struct Catalogo";
  static constexpr std::array<Campo<Catalogo>, 3> campos = {{
      {"version", [](Lector& l, Catalogo& c) { return l.leer_u32(c.version); }},
      {"updated", [](Lector& l, Catalogo& c) { return l.leer_texto(c.updated); }},
      {"nodes", [](Lector& l, Catalogo& c) { return l.leer_nodos(c.nodes); }},
  }};
};

template <>
struct Forma<NodoCatalogo> {
  static constexpr std::string_view nombre = "struct NodoCatalogo";
  static constexpr std::array<Campo<NodoCatalogo>, 7> campos = {{
      {"name", [](Lector& l, NodoCatalogo& n) { return l.leer_texto(n.name); }},
      {"countryCode", [](Lector& l, NodoCatalogo& n) { return l.leer_texto(n.countryCode); }},
      {"flag", [](Lector& l, NodoCatalogo& n) { return l.leer_texto(n.flag); }},
      {"config_url", [](Lector& l, NodoCatalogo& n) { return l.leer_texto(n.config_url); }},
      {"ping_ms", [](Lector& l, NodoCatalogo& n) { return l.leer_u32(n.ping_ms); }},
      {"isPremium", [](Lector& l, NodoCatalogo& n) { return l.leer_booleano(n.isPremium); }},
      {"origen", [](Lector& l, NodoCatalogo& n) { return l.leer_texto(n.origen); }},
  }};
};

std::optional<Catalogo> Lector::documento() {
  Catalogo catalogo;
  if (!leer_registro(catalogo)) return std::nullopt;
  saltar_espacios();
  if (!fin()) {
    fallar_aqui(TipoErrorLectura::SobranCaracteres);
    return std::nullopt;
  }
  return catalogo;
}

bool Lector::fallar(std::size_t posicion, TipoErrorLectura tipo, std::string encontrado, std::string esperado) {
  fallo_ = {.error = {.tipo = tipo, .encontrado = std::move(encontrado), .esperado = std::move(esperado)},
            .posicion = posicion};
  return false;
}

bool Lector::tipo_invalido(const Valor& valor, std::string_view esperado) {
  return fallar(valor.inicio, TipoErrorLectura::TipoInvalido, describir(valor), std::string(esperado));
}

bool Lector::leer_u32(std::uint32_t& destino) {
  Valor v;
  if (!leer_valor(v)) return false;
  if (v.clase != Clase::Entero) return tipo_invalido(v, "u32");
  // The literal is a well-formed JSON integer: a leading '-' (even "-0") means negative.
  std::uint32_t numero = 0;
  const auto [fin_numero, error] = std::from_chars(v.texto.data(), v.texto.data() + v.texto.size(), numero);
  if (v.texto.front() == '-' || error != std::errc{} || fin_numero != v.texto.data() + v.texto.size()) {
    return fallar(v.inicio, TipoErrorLectura::ValorInvalido, describir(v), "u32");
  }
  destino = numero;
  return true;
}

bool Lector::leer_texto(std::string& destino) {
  Valor v;
  if (!leer_valor(v)) return false;
  if (v.clase != Clase::Cadena) return tipo_invalido(v, "a string");
  destino.assign(v.texto);
  return true;
}

bool Lector::leer_booleano(bool& destino) {
  Valor v;
  if (!leer_valor(v)) return false;
  if (v.clase != Clase::Verdadero && v.clase != Clase::Falso) return tipo_invalido(v, "a boolean");
  destino = v.clase == Clase::Verdadero;
  return true;
}

bool Lector::leer_nodos(std::vector<NodoCatalogo>& destino) {
  Valor v;
  if (!leer_valor(v)) return false;
  if (v.clase != Clase::Lista) return tipo_invalido(v, "a sequence");
  destino.clear();
  bool cerrado = false;
  if (!abrir(cerrado)) return false;
  while (!cerrado) {
    if (!leer_registro(destino.emplace_back())) return false;
    if (!seguir(']', cerrado)) return false;
  }
  return true;
}

template <class Registro>
bool Lector::leer_registro(Registro& registro) {
  Valor v;
  if (!leer_valor(v)) return false;
  if (v.clase == Clase::Objeto) return leer_miembros(registro);
  if (v.clase == Clase::Lista) return leer_elementos(registro);
  return tipo_invalido(v, Forma<Registro>::nombre);
}

template <class Registro>
bool Lector::leer_miembros(Registro& registro) {
  constexpr auto& campos = Forma<Registro>::campos;
  std::uint32_t vistos = 0;
  bool cerrado = false;
  if (!abrir(cerrado)) return false;
  std::string_view clave;
  while (!cerrado) {
    saltar_espacios();
    const std::size_t inicio_clave = i_;
    if (!leer_clave(&clave)) return false;
    const auto campo = std::find_if(campos.begin(), campos.end(), [&](const auto& c) { return c.nombre == clave; });
    if (campo == campos.end()) {
      if (!saltar_valor()) return false;
    } else {
      const std::uint32_t bit = 1u << (campo - campos.begin());
      if (vistos & bit) return fallar(inicio_clave, TipoErrorLectura::CampoRepetido, std::string(campo->nombre));
      vistos |= bit;
      if (!campo->leer(*this, registro)) return false;
    }
    if (!seguir('}', cerrado)) return false;
  }
  return true;
}

// The array form holds the values in field order; the fields it does not reach keep their defaults.
template <class Registro>
bool Lector::leer_elementos(Registro& registro) {
  constexpr auto& campos = Forma<Registro>::campos;
  bool cerrado = false;
  if (!abrir(cerrado)) return false;
  for (std::size_t k = 0; !cerrado; ++k) {
    saltar_espacios();
    if (k == campos.size()) {
      return fallar(i_, TipoErrorLectura::DemasiadosElementos, std::to_string(campos.size()),
                    std::string(Forma<Registro>::nombre));
    }
    if (!campos[k].leer(*this, registro)) return false;
    if (!seguir(']', cerrado)) return false;
  }
  return true;
}

bool Lector::leer_valor(Valor& v) {
  saltar_espacios();
  v.inicio = i_;
  if (fin()) return fallar_aqui(TipoErrorLectura::FinEnValor);
  switch (t_[i_]) {
    case '{': v.clase = Clase::Objeto; return true;
    case '[': v.clase = Clase::Lista; return true;
    case '"': v.clase = Clase::Cadena; return leer_cadena(&v.texto);
    case 't': v.clase = Clase::Verdadero; return leer_palabra("true");
    case 'f': v.clase = Clase::Falso; return leer_palabra("false");
    case 'n': v.clase = Clase::Nulo; return leer_palabra("null");
    default: {
      bool entero = false;
      if (!leer_numero(v.texto, entero)) return false;
      v.clase = entero ? Clase::Entero : Clase::Flotante;
      return true;
    }
  }
}

// Skips a value of a key we do not know, checking its syntax all the same. Iterative: the nesting
// lives in a stack of one byte per level, never in the call stack, so no depth is refused (the records
// themselves go three levels deep at most).
bool Lector::saltar_valor() {
  std::vector<char> cierres;
  for (;;) {
    saltar_espacios();
    if (fin()) return fallar_aqui(TipoErrorLectura::FinEnValor);
    const char c = t_[i_];
    if (c == '{' || c == '[') {
      bool vacio = false;
      if (!abrir(vacio)) return false;
      if (!vacio) {
        cierres.push_back(c == '{' ? '}' : ']');
        if (c == '{' && !leer_clave(nullptr)) return false;
        continue;
      }
    } else if (!saltar_escalar()) {
      return false;
    }
    // A value just ended: close the containers that end with it, or move on to their next value.
    for (;;) {
      if (cierres.empty()) return true;
      bool cerrado = false;
      if (!seguir(cierres.back(), cerrado)) return false;
      if (!cerrado) break;
      cierres.pop_back();
    }
    if (cierres.back() == '}' && !leer_clave(nullptr)) return false;
  }
}

bool Lector::saltar_escalar() {
  switch (t_[i_]) {
    case '"': return leer_cadena(nullptr);
    case 't': return leer_palabra("true");
    case 'f': return leer_palabra("false");
    case 'n': return leer_palabra("null");
    default: {
      std::string_view literal;
      bool entero = false;
      return leer_numero(literal, entero);
    }
  }
}

// Consumes the opening bracket at the current position; `vacio` tells that it closed at once.
bool Lector::abrir(bool& vacio) {
  const char cierre = t_[i_] == '{' ? '}' : ']';
  ++i_;
  saltar_espacios();
  if (fin()) return fallar_aqui(cierre == '}' ? TipoErrorLectura::FinEnObjeto : TipoErrorLectura::FinEnLista);
  vacio = t_[i_] == cierre;
  if (vacio) ++i_;
  return true;
}

// After a member or an element: either the closing bracket, or a comma followed by more.
bool Lector::seguir(char cierre, bool& cerrado) {
  saltar_espacios();
  if (fin()) return fallar_aqui(cierre == '}' ? TipoErrorLectura::FinEnObjeto : TipoErrorLectura::FinEnLista);
  if (t_[i_] == cierre) {
    ++i_;
    cerrado = true;
    return true;
  }
  if (t_[i_] != ',') {
    return fallar_aqui(cierre == '}' ? TipoErrorLectura::FaltaComaOLlave : TipoErrorLectura::FaltaComaOCorchete);
  }
  ++i_;
  saltar_espacios();
  if (!fin() && t_[i_] == cierre) return fallar_aqui(TipoErrorLectura::ComaFinal);
  cerrado = false;
  return true;
}

// A member's key and the colon after it; the key is decoded only when asked for.
bool Lector::leer_clave(std::string_view* clave) {
  saltar_espacios();
  if (fin()) return fallar_aqui(TipoErrorLectura::FinEnObjeto);
  if (t_[i_] != '"') return fallar_aqui(TipoErrorLectura::ClaveNoEsCadena);
  if (!leer_cadena(clave)) return false;
  saltar_espacios();
  if (fin()) return fallar_aqui(TipoErrorLectura::FinEnObjeto);
  if (t_[i_] != ':') return fallar_aqui(TipoErrorLectura::FaltanDosPuntos);
  ++i_;
  return true;
}

// Reads the string at the current position; its text goes to `texto` when asked for: a view of the
// document when the string holds no escape, or else of escrita_, where the escapes were decoded.
bool Lector::leer_cadena(std::string_view* texto) {
  const std::size_t contenido = i_ + 1;
  bool alto = false;
  i_ = fin_de_tramo_simple(t_, contenido, alto);
  if (fin() || t_[i_] != '"') return leer_cadena_escapada(contenido, alto, texto);
  // Escapes are ASCII, so only raw bytes of 0x80 and up need the UTF-8 check.
  if (alto && !validar_utf8(contenido, i_)) return false;
  if (texto) *texto = t_.substr(contenido, i_ - contenido);
  ++i_;
  return true;
}

// The rest of a string that did not end with its first plain stretch (i_ is where that stretch ended).
bool Lector::leer_cadena_escapada(std::size_t contenido, bool alto, std::string_view* texto) {
  if (texto) escrita_.assign(t_.substr(contenido, i_ - contenido));
  for (;;) {
    if (fin()) return fallar_aqui(TipoErrorLectura::FinEnCadena);
    if (t_[i_] == '"') break;
    if (t_[i_] != '\\') return fallar_aqui(TipoErrorLectura::CaracterDeControl);
    if (!leer_escape(texto ? &escrita_ : nullptr)) return false;
    const std::size_t tramo = i_;
    i_ = fin_de_tramo_simple(t_, i_, alto);
    if (texto) escrita_.append(t_.substr(tramo, i_ - tramo));
  }
  if (alto && !validar_utf8(contenido, i_)) return false;
  if (texto) *texto = escrita_;
  ++i_;
  return true;
}

bool Lector::leer_escape(std::string* destino) {
  ++i_;
  if (fin()) return fallar_aqui(TipoErrorLectura::FinEnCadena);
  char simple = 0;
  switch (t_[i_]) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return fallar_aqui(TipoErrorLectura::EscapeInvalido);
  }
  ++i_;
  if (simple) {
    if (destino) *destino += simple;
    return true;
  }
  char32_t unidad = 0;
  if (!leer_cuatro_hex(unidad)) return false;
  if (unidad >= 0xDC00 && unidad <= 0xDFFF) return fallar(i_ - 6, TipoErrorLectura::SustitutoFinalSolo);
  if (unidad >= 0xD800 && unidad <= 0xDBFF) {
    const std::size_t inicio_par = i_ - 6;
    if (t_.substr(i_, 2) != "\\u") return fallar(inicio_par, TipoErrorLectura::SustitutoInicialSolo);
    i_ += 2;
    char32_t baja = 0;
    if (!leer_cuatro_hex(baja)) return false;
    if (baja < 0xDC00 || baja > 0xDFFF) return fallar(inicio_par, TipoErrorLectura::SustitutoInicialSolo);
    unidad = 0x10000 + ((unidad - 0xD800) << 10) + (baja - 0xDC00);
  }
  if (destino) anadir_utf8(*destino, unidad);
  return true;
}

bool Lector::leer_cuatro_hex(char32_t& unidad) {
  for (int k = 0; k < 4; ++k, ++i_) {
    if (fin()) return fallar_aqui(TipoErrorLectura::FinEnCadena);
    if (!es_hexadecimal(t_[i_])) return fallar_aqui(TipoErrorLectura::EscapeInvalido);
    unidad = (unidad << 4) | static_cast<char32_t>(valor_hexadecimal(t_[i_]));
  }
  return true;
}

// Texts reach us already repaired, so this only matters to other callers: a string is never taken
// with bytes that are not UTF-8.
bool Lector::validar_utf8(std::size_t desde, std::size_t hasta) {
  const std::size_t invalido = primer_byte_invalido(t_.substr(desde, hasta - desde));
  if (invalido != std::string_view::npos) return fallar(desde + invalido, TipoErrorLectura::Utf8Invalido);
  return true;
}

bool Lector::leer_numero(std::string_view& literal, bool& entero) {
  const std::size_t inicio = i_;
  auto digitos = [this] {
    const std::size_t antes = i_;
    while (!fin() && es_digito(t_[i_])) ++i_;
    return i_ > antes;
  };
  if (t_[i_] == '-') {
    ++i_;
    if (fin()) return fallar_aqui(TipoErrorLectura::FinEnValor);
  }
  if (t_[i_] == '0') {
    ++i_;
    if (!fin() && es_digito(t_[i_])) return fallar_aqui(TipoErrorLectura::NumeroInvalido);
  } else if (!digitos()) {
    return fallar_aqui(i_ == inicio ? TipoErrorLectura::FaltaValor : TipoErrorLectura::NumeroInvalido);
  }
  entero = true;
  if (!fin() && t_[i_] == '.') {
    ++i_;
    entero = false;
    if (!digitos()) return fallar_aqui(fin() ? TipoErrorLectura::FinEnValor : TipoErrorLectura::NumeroInvalido);
  }
  if (!fin() && (t_[i_] == 'e' || t_[i_] == 'E')) {
    ++i_;
    entero = false;
    if (!fin() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
    if (!digitos()) return fallar_aqui(fin() ? TipoErrorLectura::FinEnValor : TipoErrorLectura::NumeroInvalido);
  }
  literal = t_.substr(inicio, i_ - inicio);
  return true;
}

bool Lector::leer_palabra(std::string_view palabra) {
  for (const char c : palabra) {
    if (fin()) return fallar_aqui(TipoErrorLectura::FinEnValor);
    if (t_[i_] != c) return fallar_aqui(TipoErrorLectura::LiteralInvalido);
    ++i_;
  }
  return true;
}

// Lines are counted by line feeds; the column counts characters, not bytes (continuation bytes of
// UTF-8 are skipped).
ErrorLectura con_posicion(const Fallo& fallo, std::string_view texto) {
  const std::string_view antes = texto.substr(0, fallo.posicion);
  const std::size_t salto = antes.rfind('\n');
  const std::string_view linea = salto == std::string_view::npos ? antes : antes.substr(salto + 1);
  const auto empieza_caracter = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  ErrorLectura error = fallo.error;
  error.linea = static_cast<std::size_t>(std::count(antes.begin(), antes.end(), '\n')) + 1;
  error.columna = static_cast<std::size_t>(std::count_if(linea.begin(), linea.end(), empieza_caracter)) + 1;
  return error;
}

}  // namespace

std::expected<Catalogo, ErrorLectura> leer_catalogo(std::string_view documento) {
  Lector lector(documento);
  if (auto catalogo = lector.documento()) return std::move(*catalogo);
  return std::unexpected(con_posicion(lector.fallo(), documento));
}

}  // namespace sendal
