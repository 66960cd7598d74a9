/*
 * Runs descargar_catalogo against local HTTPS mirrors and checks its result, the requests that
 * reached each mirror and the version left in the lock. A test writes documents and signatures to
 * its own directory, describes the listeners as JSON and passes them to Espejos, which starts a
 * Python server and learns its ports. The sources built from those ports go to the download, and
 * the server's log tells afterwards what was asked. Versions identify mirrors: with 3 on the first
 * and 5 on the second, an accepted 5 means that the first was passed over.
 */
#include "catalog/descarga_catalogo.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comun/proceso.h"
#include "firmante.h"

namespace sendal {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Keep this before FIXTURES, which is built from it; objects at this level are initialized in the
// order written.
const std::filesystem::path DIR_PRUEBAS = SENDAL_DIR_PRUEBAS;
const std::filesystem::path FIXTURES = DIR_PRUEBAS / "fixtures";

// Short timeouts keep the stalling cases quick; the real ones are 12 s each.
constexpr TiemposHttp TIEMPOS_CORTOS{.conexion = 2s, .lectura = 1s};

// A file that cannot be opened reads as an empty text, so a wrong path shows up later, in whatever
// uses the content.
std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  std::ostringstream contenido;
  contenido << entrada.rdbuf();
  return contenido.str();
}

// Replaces any earlier content. The unnamed stream closes at the end of the statement, so the file
// is complete when the function returns.
void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido) {
  std::ofstream(ruta, std::ios::binary) << contenido;
}

// mkdtemp writes the final name into the string that is then returned.
std::filesystem::path directorio_temporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "sendal-catalogo-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
  return plantilla;
}

// The mirror set of one case: a Python HTTPS server on 127.0.0.1 (espejos_prueba.py) with one
// listener per entry; listeners 0 to 2 are the three mirrors, any further ones are redirect targets.
class Espejos {
 public:
  // Needs at least three entries, because three base addresses are built below. The log's name is
  // fixed: two sets in one directory share the file and the later one empties it, so ask the
  // earlier one for its requests first.
  Espejos(const std::filesystem::path& directorio, json oyentes) : registro_(directorio / "registro.jsonl") {
    const auto config = directorio / "espejos.json";
    escribir_archivo(registro_, "");  // each mirror set starts a log of its own
    escribir_archivo(config, json{{"registro", registro_.string()}, {"oyentes", std::move(oyentes)}}.dump());
    // The input pipe keeps the server alive, the output pipe brings its ports, and its errors go
    // straight to the test's own standard error.
    auto hijo = lanzar({.ejecutable = SENDAL_PYTHON,
                        .argumentos = {(DIR_PRUEBAS / "espejos_prueba.py").string(), config.string()},
                        .entrada = DestinoEstandar::Tuberia,
                        .salida = DestinoEstandar::Tuberia,
                        .error = DestinoEstandar::Heredado});
    if (!hijo) throw std::runtime_error("no se pudo lanzar el servidor de espejos");
    servidor_.emplace(std::move(*hijo));
    // The server prints one JSON array with a port per listener, in the order of `oyentes`.
    // Waiting for it also keeps a download from starting before the ports are known.
    for (const int puerto : json::parse(primera_linea())) puertos_.push_back(puerto);
    for (int i = 0; i < 3; ++i) bases_.push_back("https://127.0.0.1:" + std::to_string(puertos_[i]));
  }

  // The sources hold the test authority as their root, so a certificate from another authority
  // must fail.
  FuentesCatalogo fuentes(std::string_view clave, TiemposHttp tiempos = TIEMPOS_CORTOS) const {
    return {.espejos = {bases_[0], bases_[1], bases_[2]},
            .clave_publica_base64 = clave,
            .raices = raices_,
            .tiempos = tiempos};
  }

  const std::string& base(std::size_t espejo) const { return bases_.at(espejo); }

  // The requests served so far, as (listener, path).
  std::vector<std::pair<int, std::string>> peticiones() const {
    // Parses every line of the log, so call it when the download is over: a half-written last line
    // would make the parser throw.
    std::vector<std::pair<int, std::string>> lista;
    for (const json& p : registro()) lista.emplace_back(p.at("oyente").get<int>(), p.at("ruta").get<std::string>());
    return lista;
  }

  // True once the first request has been logged; safe while the server is still writing.
  bool alguna_peticion() const { return leer_archivo(registro_).find('\n') != std::string::npos; }

  std::vector<json> registro() const {
    std::vector<json> lineas;
    std::istringstream texto(leer_archivo(registro_));
    for (std::string linea; std::getline(texto, linea);) lineas.push_back(json::parse(linea));
    return lineas;
  }

 private:
  // Reads byte by byte so that nothing after the newline is taken from the pipe.
  std::string primera_linea() {
    std::string linea;
    // Starting from 0 makes a wait that brings nothing at all count as a failure in the test
    // below.
    char c = 0;
    // The 10 s limit applies to each byte, not to the whole line.
    pollfd espera{.fd = servidor_->salida().numero(), .events = POLLIN, .revents = 0};
    while (::poll(&espera, 1, 10'000) == 1 && ::read(espera.fd, &c, 1) == 1 && c != '\n') linea += c;
    // The loop also ends on a timeout, an error or the end of the output; a last byte other than
    // the newline tells these from a full line.
    if (c != '\n') throw std::runtime_error("el servidor de espejos no dio sus puertos");
    return linea;
  }

  std::filesystem::path registro_;
  std::optional<ProcesoHijo> servidor_;  // closing its standard input ends it; the handle reaps it
  // Indexed by listener number, including the extra listeners that get no base address.
  std::vector<int> puertos_;
  std::vector<std::string> bases_;
  RaicesConfiables raices_{leer_archivo(FIXTURES / "ca_prueba.pem")};
};

// One name selects both the certificate and its key. Without routes every path answers 404.
json https(json rutas = json::object(), const char* certificado = "servidor") {
  return {{"tipo", "https"},
          {"certificado", (FIXTURES / (std::string(certificado) + ".pem")).string()},
          {"clave", (FIXTURES / (std::string(certificado) + ".key")).string()},
          {"rutas", std::move(rutas)}};
}
// Connections to this listener are refused, so nothing from it appears in the log.
json cerrado() { return {{"tipo", "cerrado"}}; }
// Accepts the connection but does not begin TLS; its requests list stays empty too.
json mudo() { return {{"tipo", "mudo"}}; }

// A key present in both takes the whole value from `b`: a redirect put on "/servers.json" removes
// the file that was served there.
json unir(json a, const json& b) {
  a.update(b);
  return a;
}

// A catalog document with the given version, padded with an unknown key to exactly `tamano` bytes.
std::string documento_de_tamano(std::uint32_t version, std::size_t tamano) {
  // `tamano` must cover the fixed parts, or the unsigned subtraction wraps. Version 9 needs 35 + 2
  // bytes, so a document of 10485760 bytes gets 10485723 fill characters.
  const std::string cabeza = R"({"version":)" + std::to_string(version) + R"(,"nodes":[],"relleno":")";
  const std::string cola = "\"}";
  return cabeza + std::string(tamano - cabeza.size() - cola.size(), 'x') + cola;
}

// The version also names the node, "N4" for 4, and the final newline is part of the signed bytes.
std::string documento_con_version(std::uint32_t version) {
  return R"({"version":)" + std::to_string(version) + R"(,"updated":"2024-06-01","nodes":[{"name":"N)" +
         std::to_string(version) + R"(","countryCode":"es","origen":"orvane"}]})" "\n";
}

// Each test gets a new object, and with it a new directory and a newly loaded signing key.
class DescargaCatalogo : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite; the variables stay changed for the rest of the
  // process.
  static void SetUpTestSuite() {
    // If the client looked at the environment's proxy or at OpenSSL's default trust store, these
    // would make every good case fail, or the foreign-authority case pass.
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::setenv(variable, "http://127.0.0.1:9", 1);
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("SSL_CERT_FILE", (FIXTURES / "otra_ca.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", FIXTURES.c_str(), 1);
  }

  // A directory per test keeps files, configuration and log of one test out of the next.
  void SetUp() override { directorio_ = directorio_temporal(); }
  void TearDown() override { std::filesystem::remove_all(directorio_); }

  // Routes serving `documento` and a signature file: the document's own signature by default.
  json par(const std::string& nombre, std::string_view documento, std::optional<std::string> firma = std::nullopt) {
    // `nombre` is the file name, so reusing it overwrites the earlier pair, even one that a
    // running server is serving.
    const auto ruta_documento = directorio_ / (nombre + ".json");
    const auto ruta_firma = directorio_ / (nombre + ".sig");
    escribir_archivo(ruta_documento, documento);
    // The default signature ends in a newline and a given one is written as it comes; good cases
    // use both forms, so the reader must accept both.
    escribir_archivo(ruta_firma, firma ? *firma : firmante_.firmar_base64(documento) + "\n");
    return {{"/servers.json", {{"archivo", ruta_documento.string()}}},
            {"/servers.json.sig", {{"archivo", ruta_firma.string()}}}};
  }

  // The signature file is still written, but without its route the mirror answers 404 for it.
  json solo_documento(const std::string& nombre, std::string_view documento) {
    json rutas = par(nombre, documento);
    rutas.erase("/servers.json.sig");
    return rutas;
  }

  std::filesystem::path directorio_;
  // Must be declared before `clave_`, whose initializer asks it for the public key.
  prueba::Firmante firmante_ = prueba::Firmante::desde_archivo(FIXTURES / "firma_prueba.pem");
  std::string clave_ = firmante_.clave_publica_base64();
};

using Peticiones = std::vector<std::pair<int, std::string>>;
// What a successful first mirror sees: the document, then its signature.
const Peticiones PAR_DEL_0 = {{0, "/servers.json"}, {0, "/servers.json.sig"}};

// The outcome of a download in one comparable, printable form: the accepted version or the message.
struct Resumen {
  std::optional<std::uint32_t> version;
  std::string mensaje;

  // Compares both members, so an accepted result must carry an empty message and a rejected one no
  // version.
  bool operator==(const Resumen&) const = default;
  friend std::ostream& operator<<(std::ostream& salida, const Resumen& r) {
    return r.version ? salida << "version " << *r.version : salida << '"' << r.mensaje << '"';
  }
};

Resumen aceptado(std::uint32_t version) { return {version, {}}; }
Resumen rechazado(std::string mensaje) { return {std::nullopt, std::move(mensaje)}; }

// Uses the text shown to the user, so the cases also pin down the wording of each error.
Resumen resumen(const std::expected<Catalogo, ErrorCatalogo>& resultado) {
  return resultado ? aceptado(resultado->version) : rechazado(texto(resultado.error()));
}

struct Caso {
  const char* nombre;
  // A JSON array of listeners: a braced list of objects becomes an array, as its elements are not
  // name and value pairs.
  json oyentes;
  Resumen esperado;
  Peticiones peticiones;
};

// Runs one case with a server and a version lock of its own. The lock starts at 0, so no case can
// be rejected for going back a version.
void comprobar(const Caso& caso, const std::filesystem::path& directorio, std::string_view clave) {
  SCOPED_TRACE(caso.nombre);
  const Espejos espejos(directorio, caso.oyentes);
  Cerrojo<std::uint32_t> version_aceptada;
  EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave), version_aceptada)), caso.esperado);
  EXPECT_EQ(espejos.peticiones(), caso.peticiones);
  // An accepted version must be stored; after a rejection the lock must still hold 0.
  EXPECT_EQ(*version_aceptada.bloquear(), caso.esperado.version.value_or(0));
}

const std::string SIN_ESPEJO = "no se pudo alcanzar ningun espejo";
// Expected as soon as one mirror has given a document that could not be verified, even if its
// signature was a 404 or later mirrors cannot be reached. The other message means that no document
// was obtained.
const std::string SIN_FIRMA = "el catalogo no esta firmado por quien deberia; se descarta";

TEST_F(DescargaCatalogo, RecorreLosEspejosEnOrdenYTomaElPrimerParQueVerifica) {
  const std::string doc_a = documento_con_version(2);
  // In the case of the borrowed signature, mirror 1 serves one that is valid for mirror 0's
  // document but not for its own, so joining pieces of two mirrors would wrongly succeed. In the
  // unreadable case, column 15 is the brace after the comma, and the missing requests to mirror 1
  // show that the walk stopped there.
  const Caso casos[] = {
      {"rechazado, 404, par bueno",
       {cerrado(), https(), https(par("bueno3", documento_con_version(3)))},
       aceptado(3),
       {{1, "/servers.json"}, {2, "/servers.json"}, {2, "/servers.json.sig"}}},
      {"documento sin firma y nada mas",
       {https(solo_documento("sinfirma", doc_a)), cerrado(), cerrado()},
       rechazado(SIN_FIRMA),
       PAR_DEL_0},
      {"ninguno alcanzable", {cerrado(), cerrado(), cerrado()}, rechazado(SIN_ESPEJO), {}},
      {"firma mala, luego par bueno",
       {https(par("malo", doc_a, firmante_.firmar_base64(doc_a + " "))), https(par("bueno5", documento_con_version(5))),
        cerrado()},
       aceptado(5),
       {{0, "/servers.json"}, {0, "/servers.json.sig"}, {1, "/servers.json"}, {1, "/servers.json.sig"}}},
      {"la firma de un espejo no vale para el documento de otro",
       {https(solo_documento("a", doc_a)), https(par("b", documento_con_version(4), firmante_.firmar_base64(doc_a))),
        https()},
       rechazado(SIN_FIRMA),
       {{0, "/servers.json"}, {0, "/servers.json.sig"}, {1, "/servers.json"}, {1, "/servers.json.sig"},
        {2, "/servers.json"}}},
      {"firmado pero ilegible: para sin probar mas",
       {https(par("ilegible", "{\"version\": 1,}")), https(par("bueno5", documento_con_version(5))), cerrado()},
       rechazado("el catalogo no se puede leer: trailing comma at line 1 column 15"),
       PAR_DEL_0},
  };
  for (const Caso& caso : casos) comprobar(caso, directorio_, clave_);
}

// The body is repaired into UTF-8 before anything looks at it, the signature check included: only
// a signature over the repaired text can match.
TEST_F(DescargaCatalogo, ElCuerpoSeReparaComoUtf8AntesDeVerificar) {
  // FF is no valid byte and C3 lacks its second byte, so each becomes one U+FFFD.
  const std::string crudo = "{\"version\":6,\"updated\":\"a\xFF\xC3\"}";
  const std::string reparado = "{\"version\":6,\"updated\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\"}";
  // par() signs what it is given, here the raw bytes, so the signature no longer matches once the
  // body is repaired.
  comprobar({"firmado sobre los bytes crudos", {https(par("crudo", crudo)), cerrado(), cerrado()}, rechazado(SIN_FIRMA),
             PAR_DEL_0},
            directorio_, clave_);

  // The served file still has the raw bytes; just the signature is made over the repaired text.
  const Espejos espejos(directorio_, {https(par("reparado", crudo, firmante_.firmar_base64(reparado))), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada;
  const auto resultado = descargar_catalogo(espejos.fuentes(clave_), version_aceptada);
  ASSERT_TRUE(resultado.has_value());
  EXPECT_EQ(resultado->updated, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Roots that do not read to the end trust nothing, not even the certificates read before the fault.
TEST_F(DescargaCatalogo, SinRaicesLegiblesNoSeConfiaEnNada) {
  const Espejos espejos(directorio_, {https(par("bueno", documento_con_version(3))), cerrado(), cerrado()});
  const std::string buena = leer_archivo(FIXTURES / "ca_prueba.pem");
  const std::string otra = leer_archivo(FIXTURES / "otra_ca.pem");
  // The last text begins with the complete good authority and breaks off in the second one, so a
  // loader that kept what it had read would accept the mirror.
  const std::pair<const char*, std::string> textos[] = {
      {"vacio", ""},
      {"sin certificado", "no es PEM\n"},
      {"la buena y otra cortada", buena + otra.substr(0, otra.size() / 2)}};
  for (const auto& [nombre, texto] : textos) {
    SCOPED_TRACE(nombre);
    auto fuentes = espejos.fuentes(clave_);
    // Replaces the working roots of the set, so the roots are the sole difference from a good
    // download.
    fuentes.raices = RaicesConfiables(texto);
    Cerrojo<std::uint32_t> version_aceptada;
    EXPECT_EQ(resumen(descargar_catalogo(fuentes, version_aceptada)), rechazado(SIN_ESPEJO));
  }
  // Checked after all three rounds: the connection ends during TLS, before a request is sent.
  EXPECT_EQ(espejos.peticiones(), Peticiones{});
}

TEST_F(DescargaCatalogo, UnaDescargaFallidaPasaAlEspejoSiguiente) {
  const json bueno5 = par("bueno5", documento_con_version(5));
  const json bueno3 = par("bueno3", documento_con_version(3));
  // Builds a route map with a single redirect, to be merged over a good pair.
  auto redirigir = [](const std::string& desde, const std::string& hacia) {
    return json{{desde, {{"redirigir", hacia}}}};
  };
  // /servers.json, then /r1 ... /r<n-1>, each a redirect, and finally the document at /doc.
  auto cadena = [&](int saltos) {
    json rutas = bueno3;
    // Copied before the loop replaces "/servers.json" with the first redirect, or the document
    // would be lost.
    rutas["/doc"] = rutas["/servers.json"];
    std::string desde = "/servers.json";
    for (int i = 1; i <= saltos; ++i) {
      // With five hops the path is /servers.json, /r1, /r2, /r3, /r4, /doc; with six, /r5 comes
      // before /doc.
      const std::string hacia = i == saltos ? "/doc" : "/r" + std::to_string(i);
      // The number in braces is a listener, not a port: ports are unknown until the server runs,
      // so the text is handed over as it is.
      rutas.update(redirigir(desde, "https://127.0.0.1:{0}" + hacia));
      desde = hacia;
    }
    return rutas;
  };
  // A redirect to itself is asked once and followed five times, which makes six equal requests
  // before the next mirror gets its turn.
  Peticiones seis_al_0(6, {0, "/servers.json"});
  seis_al_0.insert(seis_al_0.end(), {{1, "/servers.json"}, {1, "/servers.json.sig"}});
  // For failures during connection or TLS, when mirror 0 receives no request.
  const Peticiones par_del_1 = {{1, "/servers.json"}, {1, "/servers.json.sig"}};
  // For failures after the request was sent: the document is asked for, but not its signature.
  const Peticiones doc_del_0_y_par_del_1 = {{0, "/servers.json"}, {1, "/servers.json"}, {1, "/servers.json.sig"}};
  // The signature is requested from its own path on the mirror, not from where the redirects
  // ended.
  Peticiones cinco_saltos = {{0, "/servers.json"}, {0, "/r1"}, {0, "/r2"}, {0, "/r3"}, {0, "/r4"}, {0, "/doc"},
                             {0, "/servers.json.sig"}};
  // The fifth redirect leads to /r5, which answers with a sixth; /doc is not requested.
  Peticiones seis_saltos = {{0, "/servers.json"}, {0, "/r1"}, {0, "/r2"}, {0, "/r3"}, {0, "/r4"}, {0, "/r5"}};
  seis_saltos.insert(seis_saltos.end(), par_del_1.begin(), par_del_1.end());

  // The redirect to http points to listener 3, which serves a good pair without TLS. Both the
  // accepted 5 and the absence of listener 3 from the requests show that it was not followed.
  const Caso casos[] = {
      {"cinco redirecciones se siguen", {https(cadena(5)), https(bueno5), cerrado()}, aceptado(3), cinco_saltos},
      {"la sexta no", {https(cadena(6)), https(bueno5), cerrado()}, aceptado(5), seis_saltos},
      {"bucle de redirecciones",
       {https(unir(bueno3, redirigir("/servers.json", "https://127.0.0.1:{0}/servers.json"))), https(bueno5), cerrado()},
       aceptado(5),
       seis_al_0},
      {"redireccion a http",
       {https(unir(bueno3, redirigir("/servers.json", "http://127.0.0.1:{3}/servers.json"))), https(bueno5), cerrado(),
        {{"tipo", "http"}, {"rutas", bueno3}}},
       aceptado(5),
       doc_del_0_y_par_del_1},
      {"certificado de otra autoridad", {https(bueno3, "servidor_otra_ca"), https(bueno5), cerrado()}, aceptado(5), par_del_1},
      {"certificado de otro nombre", {https(bueno3, "servidor_otro_nombre"), https(bueno5), cerrado()}, aceptado(5), par_del_1},
      {"no completa el saludo TLS", {mudo(), https(bueno5), cerrado()}, aceptado(5), par_del_1},
      {"calla antes de responder",
       {https({{"/servers.json", {{"estancar", 15}}}}), https(bueno5), cerrado()},
       aceptado(5),
       doc_del_0_y_par_del_1},
      {"calla a mitad del cuerpo",
       {https({{"/servers.json", {{"archivo", bueno3["/servers.json"]["archivo"]}, {"estancar_en_cuerpo", 15}}}}),
        https(bueno5), cerrado()},
       aceptado(5),
       doc_del_0_y_par_del_1},
      {"error del servidor en la firma",
       {https(unir(bueno3, {{"/servers.json.sig", {{"estado", 500}}}})), https(bueno5), cerrado()},
       aceptado(5),
       {{0, "/servers.json"}, {0, "/servers.json.sig"}, {1, "/servers.json"}, {1, "/servers.json.sig"}}},
  };
  for (const Caso& caso : casos) comprobar(caso, directorio_, clave_);
}

// Which wait ends a stalled mirror shows in how long it holds the call before the next mirror answers:
// each case sets the other wait well apart from the one it expects.
TEST_F(DescargaCatalogo, CadaEsperaTieneSuPlazoYNingunoEsGlobal) {
  const json bueno5 = par("bueno5", documento_con_version(5));
  json goteo = par("goteo", "{ }");
  // One byte every 1.2 s against a read timeout of 2 s, hence the 0.6 in the case's name: the wait
  // starts again with each byte received.
  goteo["/servers.json"]["goteo"] = 1.2;
  json calla_en_cuerpo = par("calla", documento_con_version(3));
  calla_en_cuerpo["/servers.json"]["estancar_en_cuerpo"] = 15;
  struct CasoPlazo {
    const char* nombre;
    json espejo;
    TiemposHttp tiempos;
    Resumen esperado;
    // The lower bound shows that the wait really took place; the upper one lies below the other
    // timeout of 5 s in the stalling cases, so that one cannot have ended it.
    std::chrono::milliseconds minimo, maximo;
  };
  const CasoPlazo casos[] = {
      // The TLS handshake is a read: the connect timeout does not cover it.
      {"acepta y nunca empieza TLS", mudo(), {.conexion = 5s, .lectura = 1s}, aceptado(5), 1s, 3s},
      {"el saludo TCP no se completa", {{"tipo", "lleno"}}, {.conexion = 1s, .lectura = 5s}, aceptado(5), 1s, 3s},
      {"calla a mitad del cuerpo", https(calla_en_cuerpo), {.conexion = 5s, .lectura = 1s}, aceptado(5), 1s, 3s},
      // Five bytes 1.2 s apart: 0.8 bytes a second for 6 s, three times the read timeout.
      {"un byte cada 0.6 veces la lectura", https(goteo), {.conexion = 5s, .lectura = 2s}, aceptado(0), 6s, 12s},
  };
  for (const CasoPlazo& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const Espejos espejos(directorio_, {caso.espejo, https(bueno5), cerrado()});
    Cerrojo<std::uint32_t> version_aceptada;
    // Started once the mirrors are running, so the launch of the server is not counted.
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave_, caso.tiempos), version_aceptada)), caso.esperado);
    const auto duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_GE(duracion, caso.minimo);
    EXPECT_LT(duracion, caso.maximo);
  }
}

TEST_F(DescargaCatalogo, UnaCancelacionAbandonaLaDescargaEnCursoYLasSiguientes) {
  // Each silent mirror would hold the call for the 30 s read timeout, 90 s in total; ending in
  // under 5 s requires leaving the current one and skipping the rest.
  const Espejos mudos(directorio_, {mudo(), mudo(), mudo()});
  Cancelacion cancelacion;
  Cerrojo<std::uint32_t> version_aceptada;
  // The pause lets the download reach the first mirror, so the cancellation arrives during a wait.
  std::thread cancelar([&] {
    std::this_thread::sleep_for(300ms);
    cancelacion.cancelar();
  });
  const auto inicio = std::chrono::steady_clock::now();
  const auto resultado = descargar_catalogo(mudos.fuentes(clave_, {.conexion = 30s, .lectura = 30s}), version_aceptada,
                                            &cancelacion);
  const auto duracion = std::chrono::steady_clock::now() - inicio;
  // Joined before the objects that the thread refers to go out of scope.
  cancelar.join();
  // A cancelled download has no message of its own; it reads like one that found no mirror.
  EXPECT_EQ(resumen(resultado), rechazado(SIN_ESPEJO));
  EXPECT_LT(duracion, 5s);

  // Once cancelled, no mirror is even asked.
  const Espejos buenos(directorio_, {https(par("bueno3", documento_con_version(3))), cerrado(), cerrado()});
  // Passes the same object, still cancelled, to a mirror that would otherwise give version 3.
  EXPECT_EQ(resumen(descargar_catalogo(buenos.fuentes(clave_), version_aceptada, &cancelacion)), rechazado(SIN_ESPEJO));
  EXPECT_EQ(buenos.peticiones(), Peticiones{});
}

// The page only says that no mirror could be used; standard error says, for each mirror that failed,
// which file, at which step and why. The first mirror fails in each way, the second serves a catalog.
TEST_F(DescargaCatalogo, CadaEspejoFallidoDiceEnUnaLineaDondeYPorQue) {
  const json bueno3 = par("bueno3", documento_con_version(3));
  const json bueno5 = par("bueno5", documento_con_version(5));
  json saltos = bueno3;
  // Six redirects, from /servers.json to /r6. The last target has no route and needs none, since
  // the sixth redirect is not followed.
  for (int i = 0; i < 6; ++i) {
    saltos[i == 0 ? "/servers.json" : "/r" + std::to_string(i)] = {{"redirigir", "https://127.0.0.1:{0}/r" + std::to_string(i + 1)}};
  }
  struct CasoAviso {
    const char* nombre;
    json primero;
    std::string linea;  // after "espejo <base of the first>: "
  };
  // The 2 s and 1 s in the texts are the connect and read timeouts of TIEMPOS_CORTOS. Several
  // lines carry libcurl's or OpenSSL's own wording and may need updating with those libraries. The
  // redirect to http aims at listener 2, which is closed, so a client that followed it would
  // report a refused connection instead.
  const CasoAviso casos[] = {
      {"nadie escucha", cerrado(), "servers.json: conexion: Connection refused (os error 111)"},
      {"el saludo TCP no termina", {{"tipo", "lleno"}}, "servers.json: conexion: sin respuesta en 2 s"},
      {"no completa el saludo TLS", mudo(), "servers.json: espera: 1 s sin recibir nada"},
      {"certificado de otra autoridad", https(bueno3, "servidor_otra_ca"),
       "servers.json: TLS: el certificado no se verifica: unable to get local issuer certificate; emisor: CN=Sendal prueba otra"},
      {"certificado de otro nombre", https(bueno3, "servidor_otro_nombre"),
       "servers.json: TLS: SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
      {"sin documento", https(), "servers.json: respuesta: estado HTTP 404"},
      {"seis redirecciones", https(saltos), "servers.json: respuesta: Maximum (5) redirects followed"},
      {"redireccion a http", https(unir(bueno3, {{"/servers.json", {{"redirigir", "http://127.0.0.1:{2}/servers.json"}}}})),
       "servers.json: respuesta: Protocol \"http\" not supported or disabled in libcurl"},
      {"cuerpo de mas", https(par("excede", documento_de_tamano(9, LIMITE_CUERPO + 1))),
       "servers.json: cuerpo: mas de 10485760 bytes"},
      {"calla a mitad del cuerpo",
       https({{"/servers.json", {{"archivo", bueno3["/servers.json"]["archivo"]}, {"estancar_en_cuerpo", 15}}}}),
       "servers.json: espera: 1 s sin recibir nada"},
      {"sin firma", https(solo_documento("sin_firma", documento_con_version(3))),
       "servers.json.sig: respuesta: estado HTTP 404"},
      {"firma de otra clave", https(par("otra", documento_con_version(3), firmante_.firmar_base64("otro documento"))),
       "servers.json.sig: firma: no verifica el documento con la clave de este programa"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const Espejos espejos(directorio_, {caso.primero, https(bueno5), cerrado()});
    Cerrojo<std::uint32_t> version_aceptada;
    // Takes the place of standard error, so the exact text can be compared.
    std::ostringstream avisos;
    EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave_), version_aceptada, nullptr, avisos)), aceptado(5));
    // Comparing the whole text also proves that the second mirror, which succeeds, adds no line.
    EXPECT_EQ(avisos.str(), "espejo " + espejos.base(0) + ": " + caso.linea + "\n");
  }
}

// A signed document that cannot be read, or that goes back a version, ends the walk: the page gets its
// own text, and standard error the same cause with the mirror that served it.
TEST_F(DescargaCatalogo, UnCatalogoFirmadoQueSeRechazaDiceDeQueEspejoVino) {
  const json bueno3 = par("bueno3", documento_con_version(3));
  // Properly signed, but `nodes` is a number; column 22 is the position of the 7.
  const json roto = par("roto", R"({"version":4,"nodes":7})");
  struct CasoFinal {
    const char* nombre;
    json primero;
    std::uint32_t ya_aceptada;
    std::string mensaje;
  };
  const CasoFinal casos[] = {
      {"version anterior", https(bueno3), 5, "nos ofrecen la version 3 cuando ya teniamos la 5"},
      {"ilegible", https(roto), 0, "el catalogo no se puede leer: invalid type: integer `7`, expected a sequence at line 1 column 22"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The second mirror offers version 6, acceptable in both cases, so a rejection shows that it
    // was not used.
    const Espejos espejos(directorio_, {caso.primero, https(par("bueno6", documento_con_version(6))), cerrado()});
    // Starts from the version that the case takes as already accepted: with 5 stored, an offered 3
    // is a step back.
    Cerrojo<std::uint32_t> version_aceptada(caso.ya_aceptada);
    std::ostringstream avisos;
    EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave_), version_aceptada, nullptr, avisos)),
              rechazado(caso.mensaje));
    EXPECT_EQ(avisos.str(), "espejo " + espejos.base(0) + ": servers.json: " + caso.mensaje + "\n");
  }
}
TEST_F(DescargaCatalogo, ElCuerpoAdmiteHastaDiezMiBYNiUnByteMas) {
  const json bueno5 = par("bueno5", documento_con_version(5));
  const json justo = par("justo", documento_de_tamano(9, LIMITE_CUERPO));
  // Correctly signed and with a higher version than the alternative, so its size is the one reason
  // to drop it.
  const json excede = par("excede", documento_de_tamano(9, LIMITE_CUERPO + 1));
  // Takes the routes by value, so the plain cases keep theirs unchanged.
  auto fragmentado = [](json rutas) {
    rutas["/servers.json"]["fragmentado"] = true;
    return rutas;
  };
  // The oversized document is dropped before its signature is asked for.
  const Peticiones par_del_1 = {{0, "/servers.json"}, {1, "/servers.json"}, {1, "/servers.json.sig"}};
  const Caso casos[] = {
      {"exactamente el limite", {https(justo), https(bueno5), cerrado()}, aceptado(9), PAR_DEL_0},
      {"un byte mas", {https(excede), https(bueno5), cerrado()}, aceptado(5), par_del_1},
      {"fragmentado, exactamente el limite", {https(fragmentado(justo)), https(bueno5), cerrado()}, aceptado(9), PAR_DEL_0},
      {"fragmentado, un byte mas", {https(fragmentado(excede)), https(bueno5), cerrado()}, aceptado(5), par_del_1},
  };
  for (const Caso& caso : casos) comprobar(caso, directorio_, clave_);
}

TEST_F(DescargaCatalogo, PideConHttp11ElAgenteFijoYSinCompresion) {
  const Espejos espejos(directorio_, {https(par("bueno3", documento_con_version(3))), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada;
  ASSERT_TRUE(descargar_catalogo(espejos.fuentes(clave_), version_aceptada).has_value());
  const auto registro = espejos.registro();
  // The document and its signature; the loop holds both requests to the same rules.
  ASSERT_EQ(registro.size(), 2u);
  for (const json& peticion : registro) {
    EXPECT_EQ(peticion.at("version"), "HTTP/1.1");
    std::vector<std::string> nombres;
    std::string agente;
    for (const auto& cabecera : peticion.at("cabeceras")) {
      nombres.push_back(cabecera[0]);
      if (cabecera[0] == "User-Agent") agente = cabecera[1];
    }
    EXPECT_EQ(agente, AGENTE_USUARIO);
    // The exact list in order, so an added header such as Accept-Encoding fails the test.
    EXPECT_EQ(nombres, (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
  }
}

TEST_F(DescargaCatalogo, CadaLlamadaAbreSusPropiasConexiones) {
  const Espejos espejos(directorio_, {https(par("bueno3", documento_con_version(3))), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada;
  ASSERT_TRUE(descargar_catalogo(espejos.fuentes(clave_), version_aceptada).has_value());
  // Offers version 3 again, which is accepted because an equal version is not a step back.
  ASSERT_TRUE(descargar_catalogo(espejos.fuentes(clave_), version_aceptada).has_value());
  const auto registro = espejos.registro();
  ASSERT_EQ(registro.size(), 4u);
  // Entries 0 and 1 belong to the first call, 2 and 3 to the second. A different client port means
  // a new connection; whether one call shares a connection between its two files is left open.
  EXPECT_NE(registro[0].at("puerto_cliente"), registro[2].at("puerto_cliente"));
  EXPECT_NE(registro[1].at("puerto_cliente"), registro[3].at("puerto_cliente"));
}

TEST_F(DescargaCatalogo, LaVersionNoRetrocedeDuranteLaEjecucion) {
  // The empty document is a placeholder that fixes the routes; each step overwrites it before
  // downloading.
  const Espejos espejos(directorio_, {https(par("publicado", "")), cerrado(), cerrado()});
  // Called for the files it writes, so the returned routes are discarded. The server keeps running
  // and must read the files anew on each request.
  auto publicar = [&](std::uint32_t version) { (void)par("publicado", documento_con_version(version)); };
  Cerrojo<std::uint32_t> version_aceptada;
  auto descargar = [&](Cerrojo<std::uint32_t>& cerrojo) {
    return resumen(descargar_catalogo(espejos.fuentes(clave_), cerrojo));
  };

  struct Paso {
    std::uint32_t publicada;
    Resumen esperado;
    std::uint32_t despues;
  };
  // The steps share one lock, so their order matters: 7 is stored, repeated and kept when 6 is
  // rejected, and then 8 replaces it.
  const Paso pasos[] = {
      {7, aceptado(7), 7},
      {7, aceptado(7), 7},
      {6, rechazado("nos ofrecen la version 6 cuando ya teniamos la 7"), 7},
      {8, aceptado(8), 8},
  };
  for (const Paso& paso : pasos) {
    SCOPED_TRACE(paso.publicada);
    publicar(paso.publicada);
    EXPECT_EQ(descargar(version_aceptada), paso.esperado);
    EXPECT_EQ(*version_aceptada.bloquear(), paso.despues);
  }

  // A new run starts from 0 again.
  publicar(6);
  Cerrojo<std::uint32_t> otra_ejecucion;
  EXPECT_EQ(descargar(otra_ejecucion), aceptado(6));

  // A document without `version` reads as 0: accepted only while nothing was accepted.
  (void)par("publicado", "{}");
  Cerrojo<std::uint32_t> desde_cero;
  EXPECT_EQ(descargar(desde_cero), aceptado(0));
  // With 1 stored, the missing version counts as 0 and is therefore a step back.
  Cerrojo<std::uint32_t> desde_uno(1);
  EXPECT_EQ(descargar(desde_uno), rechazado("nos ofrecen la version 0 cuando ya teniamos la 1"));
}

TEST_F(DescargaCatalogo, UnRetrocesoParaSinProbarMasEspejos) {
  // The second mirror has version 8, which the lock at 7 would admit, but a signed older catalog
  // ends the walk before it is asked.
  const Espejos espejos(directorio_, {https(par("v6", documento_con_version(6))), https(par("v8", documento_con_version(8))),
                                      cerrado()});
  Cerrojo<std::uint32_t> version_aceptada(7);
  EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave_), version_aceptada)),
            rechazado("nos ofrecen la version 6 cuando ya teniamos la 7"));
  EXPECT_EQ(espejos.peticiones(), PAR_DEL_0);
  EXPECT_EQ(*version_aceptada.bloquear(), 7u);
}

TEST_F(DescargaCatalogo, CerrojoRotoSeLeeComoCeroYNoSeEscribe) {
  const Espejos espejos(directorio_, {https(par("v6", documento_con_version(6))), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada(7);
  try {
    // The exception leaves the block while the guard is held, which marks the lock as broken and
    // keeps the 7.
    auto guarda = version_aceptada.bloquear();
    throw std::runtime_error("un titular que termina mal");
  } catch (const std::runtime_error&) {
  }
  // With an intact lock at 7, version 6 would be rejected; it passes because the broken one counts
  // as 0.
  EXPECT_EQ(resumen(descargar_catalogo(espejos.fuentes(clave_), version_aceptada)), aceptado(6));
  auto guarda = version_aceptada.bloquear();
  // The download neither repaired the lock nor stored its 6.
  EXPECT_TRUE(guarda.roto());
  EXPECT_EQ(*guarda, 7u);
}

TEST_F(DescargaCatalogo, DosDescargasSolapadasNoBajanLaVersion) {
  json rutas = par("v8", documento_con_version(8));
  // Delays the answer so that the other thread can store its version while this request is
  // pending.
  rutas["/servers.json"]["demorar"] = 1;
  const Espejos espejos(directorio_, {https(rutas), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada(7);
  // Another download stores 9 while this one, which copied 7 at its start, is still waiting.
  std::thread otra([&] {
    while (!espejos.alguna_peticion()) std::this_thread::sleep_for(10ms);
    *version_aceptada.bloquear() = 9;
  });
  // The read timeout is raised from 1 s to 5 s so that the delayed answer is not taken for a
  // stalled mirror.
  const auto resultado = descargar_catalogo(espejos.fuentes(clave_, {.conexion = 2s, .lectura = 5s}), version_aceptada);
  otra.join();
  // Judged against the 7 copied at the start, so it is accepted although 9 is stored by then.
  EXPECT_EQ(resumen(resultado), aceptado(8));
  // Storing must keep the higher of the two; writing 8 without comparing again would lower the
  // version.
  EXPECT_EQ(*version_aceptada.bloquear(), 9u);
}

TEST_F(DescargaCatalogo, ElCatalogoDevueltoEsElDocumentoLeido) {
  const std::string documento = documento_con_version(4);
  const Espejos espejos(directorio_, {https(par("v4", documento)), cerrado(), cerrado()});
  Cerrojo<std::uint32_t> version_aceptada;
  const auto resultado = descargar_catalogo(espejos.fuentes(clave_), version_aceptada);
  ASSERT_TRUE(resultado.has_value());
  // Members not named here keep their defaults, so whatever the document leaves out must be read
  // as those same defaults.
  const Catalogo esperado{.version = 4,
                          .updated = "2024-06-01",
                          .nodes = {NodoCatalogo{.name = "N4", .countryCode = "es", .origen = "orvane"}}};
  EXPECT_EQ(*resultado, esperado);
}

}  // namespace
}  // namespace sendal
