/*
 * Runs six checks of a link parser and a configuration builder and prints one verdict per check,
 * in the order of a fixed table. The driver hands the same SujetosAutoprueba to each check and
 * gets a Resultado back, so it alone writes to the stream and counts failures. The first four
 * checks use only the parser; the last two also run the builder on the parsed sample link. Each
 * check makes its own inputs, so none relies on an earlier one.
 */
#include "autoprueba/autoprueba.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "autoprueba/datos.h"
#include "autoprueba/entradas_deformadas.h"
#include "autoprueba/entrecomillado.h"
#include "autoprueba/invariantes.h"
#include "comun/escribir_json.h"
#include "comun/utf8.h"

namespace sendal {
namespace {

// The title of check 3 in COMPROBACIONES spells this number out as text, so the two must change
// together.
constexpr std::uint32_t ITERACIONES_FUZZ = 30'000;
constexpr std::uint16_t PUERTO_DE_MUESTRA = 443;
constexpr std::string_view LOOPBACK = "127.0.0.1";
constexpr std::string_view REGISTRA_DESTINOS = "MAL: el nucleo registraria los destinos visitados";

struct Resultado {
  bool bien;
  std::string texto;
};

Resultado bien(std::string texto) { return {true, std::move(texto)}; }
Resultado mal(std::string texto) { return {false, std::move(texto)}; }

std::string numero(std::uint64_t n) { return std::to_string(n); }

// Compares host and port too, so a parser that accepts the sample but reads it wrongly also fails.
Resultado enlace_legitimo(const SujetosAutoprueba& sujetos) {
  const auto nodo = sujetos.analizar(ENLACE_DE_MUESTRA);
  if (!nodo) return mal("MAL (" + texto(nodo.error()) + ")");
  if (nodo->host != SERVIDOR_DE_MUESTRA || nodo->port != PUERTO_DE_MUESTRA) {
    return mal("MAL (analizo distinto: " + nodo->host + ":" + numero(nodo->port) + ")");
  }
  return bien("BIEN");
}

Resultado enlaces_manipulados_rechazados(const SujetosAutoprueba& sujetos) {
  const std::vector<EnlaceManipulado> enlaces = enlaces_manipulados();
  // Gathers the description of each link that got through instead of stopping at the first, so one
  // run names them all.
  std::vector<std::string> colados;
  for (const EnlaceManipulado& manipulado : enlaces) {
    // Why a link is refused does not matter here; the parser's own tests pin the reasons.
    if (sujetos.analizar(manipulado.enlace)) colados.emplace_back(manipulado.descripcion);
  }
  if (!colados.empty()) return mal("MAL: se colaron " + lista_entrecomillada(colados));
  return bien("BIEN (" + numero(enlaces.size()) + " casos)");
}

Resultado fuzzing(const SujetosAutoprueba& sujetos) {
  // One generator with a fixed seed serves the whole loop, so a violation shows up at the same
  // iteration on each run. The seed must not be zero: xorshift turns zero into zero and would
  // yield nothing else.
  GeneradorXorshift generador(SEMILLA_FUZZ);
  std::uint64_t aceptadas = 0;
  for (std::uint32_t i = 0; i < ITERACIONES_FUZZ; ++i) {
    // The deformed bytes may be invalid UTF-8. They are repaired first, so the parser and the
    // failure message below get the same repaired text.
    const std::string entrada = reparar_utf8(entrada_deformada(i, generador));
    const auto nodo = sujetos.analizar(entrada);
    // Refusing a deformed link is a valid outcome; only accepted nodes must keep the invariants.
    if (!nodo) continue;
    ++aceptadas;
    if (const std::optional<std::string> violacion = comprobar_invariantes(*nodo)) {
      return mal("MAL: " + *violacion + " — entrada: " + entrecomillado(entrada));
    }
  }
  return bien("BIEN (" + numero(aceptadas) + " aceptadas, invariantes intactas)");
}

// An input passes if it is refused, or accepted with its invariants intact. The count printed is
// of inputs tried, not of inputs accepted.
Resultado entradas_extremas_sin_danos(const SujetosAutoprueba& sujetos) {
  const std::vector<std::string> entradas = entradas_extremas();
  for (const std::string& entrada : entradas) {
    const auto nodo = sujetos.analizar(entrada);
    if (!nodo) continue;
    if (const std::optional<std::string> violacion = comprobar_invariantes(*nodo)) return mal("MAL: " + *violacion);
  }
  return bien("BIEN (" + numero(entradas.size()) + " casos)");
}

// Empty when the parser refuses the sample; both callers turn that into a failed check.
std::optional<nlohmann::json> configuracion_de_muestra(const SujetosAutoprueba& sujetos) {
  const auto nodo = sujetos.analizar(ENLACE_DE_MUESTRA);
  if (!nodo) return std::nullopt;
  return sujetos.construir(*nodo);
}

// A member of an object, or null when the value is no object or lacks it; a broken builder may hand
// over any shape.
const nlohmann::json& miembro(const nlohmann::json& valor, std::string_view clave) {
  // Static because a reference to it is returned. The other reference returned points into
  // `valor`, so the caller's document must outlive it.
  static const nlohmann::json nulo;
  if (!valor.is_object()) return nulo;
  const auto encontrado = valor.find(clave);
  return encontrado == valor.end() ? nulo : *encontrado;
}

Resultado solo_loopback(const SujetosAutoprueba& sujetos) {
  const std::optional<nlohmann::json> documento = configuracion_de_muestra(sujetos);
  if (!documento) return mal("MAL (no se pudo construir)");
  static const nlohmann::json ninguna = nlohmann::json::array();
  const nlohmann::json& inbounds = miembro(*documento, "inbounds");
  const nlohmann::json& entradas = inbounds.is_array() ? inbounds : ninguna;
  std::vector<std::string> abiertas;
  for (const nlohmann::json& entrada : entradas) {
    // An entry without `listen` gives null here, which differs from the loopback text and so
    // counts as open. The match is exact: "localhost" or "::1" would be reported too.
    const nlohmann::json& escucha = miembro(entrada, "listen");
    if (escucha != LOOPBACK) abiertas.push_back(escribir_arbol(escucha));
  }
  if (!abiertas.empty()) return mal("MAL: escuchan en " + lista_entrecomillada(abiertas));
  return bien("BIEN (" + numero(entradas.size()) + " entradas)");
}

Resultado sin_registro_de_accesos(const SujetosAutoprueba& sujetos) {
  const std::optional<nlohmann::json> documento = configuracion_de_muestra(sujetos);
  if (!documento) return mal(std::string(REGISTRA_DESTINOS));
  // The calls can be nested because a missing "log" gives null, and looking up "access" in null
  // gives null again. Null is not "none", so an absent setting fails like a wrong one.
  if (miembro(miembro(*documento, "log"), "access") != "none") return mal(std::string(REGISTRA_DESTINOS));
  return bien("BIEN");
}

struct Comprobacion {
  std::string_view titulo;
  Resultado (*ejecutar)(const SujetosAutoprueba&);
};

// The size must equal the number of rows: a larger one would leave a row with a null `ejecutar`,
// which the driver would call.
constexpr std::array<Comprobacion, 6> COMPROBACIONES = {{
    {"1. Analiza un enlace legitimo ......................... ", enlace_legitimo},
    {"2. Rechaza enlaces manipulados ........................ ", enlaces_manipulados_rechazados},
    {"3. Fuzzing: 30.000 entradas deformadas ................ ", fuzzing},
    {"4. Entradas extremas (vacias, gigantes, control) ...... ", entradas_extremas_sin_danos},
    {"5. Los puertos locales solo escuchan en loopback ...... ", solo_loopback},
    {"6. El nucleo va sin registro de accesos ............... ", sin_registro_de_accesos},
}};

const std::string REGLA(62, '=');

}  // namespace

std::uint32_t autoprueba(std::ostream& salida) { return autoprueba(salida, SujetosAutoprueba{}); }

std::uint32_t autoprueba(std::ostream& salida, const SujetosAutoprueba& sujetos) {
  salida << "Sendal — autocomprobacion\n" << REGLA << '\n';
  std::uint32_t fallidas = 0;
  for (const Comprobacion& comprobacion : COMPROBACIONES) {
    // The title goes out before the check runs, so a check that hangs shows which one it is.
    salida << comprobacion.titulo << std::flush;
    const Resultado resultado = comprobacion.ejecutar(sujetos);
    // A failed check does not end the run; the remaining ones still execute and report.
    if (!resultado.bien) ++fallidas;
    salida << resultado.texto << '\n';
  }
  salida << REGLA << '\n';
  if (fallidas == 0) {
    salida << "Sin fallos.\n";
  } else {
    salida << fallidas << " comprobacion(es) FALLIDAS.\n";
  }
  return fallidas;
}

}  // namespace sendal
