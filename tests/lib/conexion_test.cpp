/*
 * Sends "conectar", "desconectar" and "estado" through the command registry, compares the answers,
 * and then checks what is left behind: child processes, files in the data directory and the fields
 * of the shared connection record. The fixture gives each test its own temporary directory and a
 * prepared state, which the registry co-owns. With the refusing backend the tests cover start-up
 * and clean-up; with the recording one they cover working connections, reconnects and a dying
 * core. The file with the previous proxy settings links these steps: a connect writes it, and the
 * end of the connection or the next start consumes it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ajustes.h"
#include "apoyo/cerrojo_roto.h"
#include "apoyo/directorio_temporal.h"
#include "apoyo/procesos.h"
#include "apoyo/proxy_de_prueba.h"
#include "config/configuracion.h"
#include "lib/comandos.h"
#include "lib/preparar_aplicacion.h"
#include "proteccion/proxy_rechazo.h"
#include "xray_manager/nucleo.h"

// The connection commands end to end: the state record and the stand-in core as a real process on the
// fixed ports, with Linux's proxy backend that refuses, or one that accepts and records. ctest runs these
// one at a time.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::romper;
using prueba::existe_proceso;
using prueba::nucleos_hijos;
using prueba::ProxyDePrueba;
namespace fs = std::filesystem;

const fs::path NUCLEO = fs::path(SENDAL_DIR_BINARIOS) / "xray";
// The part up to the first colon is the prefix for TipoErrorProxy::ConfiguracionRed, which a later
// test also gets in front of "bloqueado"; the rest is the refusing backend's own detail.
const std::string RECHAZO_LINUX =
    "no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta plataforma";
// Compared as text, so the order of the keys matters, and so does null against 0 or false: what
// has no meaning without a connection is null, while the ports and counters keep numbers.
const std::string DESCONECTADO =
    R"({"conectado":false,"nodo":null,"puerto_socks":10808,"puerto_http":10809,"duracion_s":null,)"
    R"("inicio_unix":null,"subida_bytes":0,"bajada_bytes":0,"subida_bps":0,"bajada_bps":0,)"
    R"("killswitch_activo":null,"ipv6_bloqueado":null,"dns_protegido":null})";
// The fragment after # becomes the node's name in the answers, so appending "-2" to this link
// gives a node called "Casa-2".
const std::string ENLACE =
    "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@nodo.example:443?security=reality&pbk=k&sni=s#Casa";
// A complete record as the program reads it back. Leaving out "activo" is enough to make a record
// count as unreadable, which the start-up test uses for its second case.
const std::string PROXY_GUARDADO = R"({"activo":true,"servidor":"10.0.0.1:3128","excepciones":""})";
// What a desktop backend had in force before the connect.
const EstadoProxy EN_VIGOR{true, "gnome;mode='manual';http.host='proxy.example';http.port=3128", "['intranet']"};

// Goes through the JSON library so that characters of the link that need escaping get it; the
// inner pair makes the result an object with one key.
std::string con_enlace(const std::string& enlace) { return nlohmann::json({{"enlace", enlace}}).dump(); }

// Members are built in the order written, so directorio_ must stay before datos_, which is derived
// from it. A test's local state is destroyed before the fixture, so its release still finds the
// directory in place.
class Conexion : public ::testing::Test {
 protected:
  // Linux's backend unless the test gives another.
  std::shared_ptr<EstadoAplicacion> preparar(fs::path ruta_nucleo = NUCLEO, std::unique_ptr<ProxySistema> proxy = {}) {
    // An empty pointer, the default argument, selects the backend that refuses.
    if (!proxy) proxy = std::make_unique<ProxyRechazo>(std::string(SIN_PROXY_DEL_SISTEMA));
    auto estado = preparar_aplicacion(datos_, std::move(ruta_nucleo), std::move(proxy), avisos_);
    // ASSERT_TRUE needs a function returning void, so a failure is recorded here and a null state
    // returned. The error is only evaluated when the check fails; reading it from a successful
    // result would be undefined.
    EXPECT_TRUE(estado.has_value()) << estado.error();
    return estado.value_or(nullptr);
  }

  // A state whose backend accepts everything and records it; `backend_` watches it.
  std::shared_ptr<EstadoAplicacion> preparar_con_backend_de_prueba(fs::path ruta_nucleo = NUCLEO) {
    auto proxy = std::make_unique<ProxyDePrueba>();
    // The pointer is taken before ownership moves into the state, so it is valid only as long as
    // that state lives. Don't read backend_ after the state is released.
    backend_ = proxy.get();
    backend_->en_vigor = EN_VIGOR;
    return preparar(std::move(ruta_nucleo), std::move(proxy));
  }

  // A file that can't be opened reads as an empty string, so comparing the content also catches a
  // missing file.
  std::string leer(const fs::path& ruta) const {
    std::ifstream archivo(ruta);
    return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
  }

  // Stays null in tests that call preparar() directly.
  ProxyDePrueba* backend_ = nullptr;

  DirectorioTemporal directorio_;
  // Only a path: preparing the state creates the directory. A test that needs files there before
  // the start has to create it itself.
  fs::path datos_ = directorio_ / std::string(ajustes::IDENTIFICADOR);
  std::ostringstream avisos_;
};

TEST_F(Conexion, AlArrancarElEstadoEsElDesconectado) {
  const auto registro = registro_de_comandos(preparar());
  EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
}

TEST_F(Conexion, UnEnlaceInvalidoNoTocaNada) {
  const auto registro = registro_de_comandos(preparar());
  // The link has a scheme but no user identifier. It must be rejected before the configuration is
  // written or a core started, which the next two checks confirm.
  EXPECT_EQ(registro.despachar("conectar", con_enlace("vless://")),
            std::unexpected(std::string("falta el identificador de usuario")));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_EQ(nucleos_hijos(), 0);
}

TEST_F(Conexion, SinNucleoSeNombraLaRutaYNoSeEscribeLaConfiguracion) {
  // Neither the file nor its parent directory exists. The missing core has to be noticed before
  // the configuration, which holds the node's credentials, reaches the disk.
  const auto ruta = directorio_ / "no_esta" / "xray";
  const auto registro = registro_de_comandos(preparar(ruta));
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)),
            std::unexpected("no se encuentra el nucleo en " + ruta.string()));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
}

TEST_F(Conexion, ConectarArrancaYDetieneElNucleoYRespondeElRechazoDelProxy) {
  const auto registro = registro_de_comandos(preparar());
  // The proxy refusal makes the whole connect fail, so everything the attempt set up has to be
  // undone: no core, no configuration, no saved settings, and a status equal to the one before.
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)), std::unexpected(RECHAZO_LINUX));
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
}

TEST_F(Conexion, DesconectarDetieneVaciaLosRegistrosYRespondeElRechazo) {
  const auto estado = preparar();
  const auto registro = registro_de_comandos(estado);
  // A connect can't succeed with the refusing backend, so the connected state is put together by
  // hand: a real core first, then the node, the start time and the traffic sample.
  ASSERT_TRUE(iniciar_nucleo(estado->conexion, {.nucleo = NUCLEO, .config = estado->ruta_config},
                             construir_configuracion(Nodo{}))
                  .has_value());
  // Taken now because disconnecting empties the optional that holds the process. The lock lasts
  // only until the end of this statement, so the command can take it later.
  const auto pid = (*estado->conexion.proceso_nucleo.bloquear())->pid();
  *estado->conexion.nodo_actual.bloquear() = Nodo{};
  *estado->conexion.inicio_conexion.bloquear() = std::chrono::system_clock::now();
  *estado->conexion.muestra_anterior.bloquear() = MuestraTrafico{};
  // Stands for a configuration write that was cut short; the disconnect must remove the temporary
  // file as well as the final one.
  std::ofstream(datos_ / "config.json.tmp") << "{";

  // The refusal is the answer, but it must not cut the work short: the checks below require the
  // core stopped, the records emptied and both files gone.
  EXPECT_EQ(registro.despachar("desconectar", "{}"), std::unexpected(RECHAZO_LINUX));
  EXPECT_FALSE(existe_proceso(pid));
  EXPECT_FALSE(estado->conexion.proceso_nucleo.bloquear()->has_value());
  EXPECT_FALSE(estado->conexion.nodo_actual.bloquear()->has_value());
  EXPECT_FALSE(estado->conexion.inicio_conexion.bloquear()->has_value());
  EXPECT_FALSE(estado->conexion.muestra_anterior.bloquear()->has_value());
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(fs::exists(datos_ / "config.json.tmp"));
}

TEST_F(Conexion, DesconectarSaltaLosCerrojosRotosYConsumeElArchivoGuardado) {
  const auto estado = preparar();
  const auto registro = registro_de_comandos(estado);
  *estado->conexion.nodo_actual.bloquear() = Nodo{};
  *estado->conexion.muestra_anterior.bloquear() = MuestraTrafico{};
  // Breaks one lock after filling two records, so the test can tell a skipped record from an
  // emptied one: the node stays and the traffic sample goes.
  romper(estado->conexion.nodo_actual);
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;

  EXPECT_EQ(registro.despachar("desconectar", "{}"), std::unexpected(RECHAZO_LINUX));
  EXPECT_TRUE(estado->conexion.nodo_actual.bloquear()->has_value()) << "a broken lock is skipped";
  EXPECT_FALSE(estado->conexion.muestra_anterior.bloquear()->has_value());
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
}

TEST_F(Conexion, AlArrancarSeRestauraElProxyGuardadoYSoloUnRegistroDejaAviso) {
  for (const auto& [contenido, aviso] :
       {std::pair{PROXY_GUARDADO, "se restauro el proxy que quedo puesto de la sesion anterior\n"},
        std::pair{std::string(R"({"servidor":"x","excepciones":""})"), ""}}) {
    // The stream belongs to the fixture and lasts through both turns, so the first turn's notice
    // has to be cleared.
    avisos_.str("");
    fs::create_directories(datos_);
    std::ofstream(datos_ / "proxy_anterior.json") << contenido;
    // Declared inside the loop so that it is released before the next turn; a data directory still
    // in use would make the second start fail.
    const auto estado = preparar();
    EXPECT_EQ(avisos_.str(), aviso);
    EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  }
}

TEST_F(Conexion, LiberarElEstadoDetieneElNucleoYConsumeElArchivoGuardado) {
  // No registry is made here, because it would share ownership and reset() below would not release
  // the state.
  auto estado = preparar();
  ASSERT_TRUE(iniciar_nucleo(estado->conexion, {.nucleo = NUCLEO, .config = estado->ruta_config},
                             construir_configuracion(Nodo{}))
                  .has_value());
  const auto pid = (*estado->conexion.proceso_nucleo.bloquear())->pid();
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;

  estado.reset();
  EXPECT_FALSE(existe_proceso(pid));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
}

// The program's end runs the registry's ending work on the command thread: the connection ends there,
// once, and the state's own release later finds nothing left to do.
TEST_F(Conexion, AlTerminarElProgramaSeLiberaElEstadoUnaSolaVez) {
  auto estado = preparar_con_backend_de_prueba();
  auto registro = registro_de_comandos(estado);
  ASSERT_TRUE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
  const auto pid = (*estado->conexion.proceso_nucleo.bloquear())->pid();

  // Does the full clean-up while both the registry and the state still exist, which is why
  // backend_ can still be read below.
  registro.terminar();
  EXPECT_FALSE(existe_proceso(pid));
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_EQ(backend_->restauraciones, std::vector<std::optional<EstadoProxy>>{EN_VIGOR});

  // A backend that restores deletes the file; the second release never reaches it.
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;
  // The registry holds the state too, so it is emptied first; only then does reset() drop the last
  // reference and run the final release.
  registro = {};
  estado.reset();
  // The backend went away with the state and can't be asked, so the surviving file is the evidence
  // that the second release did nothing.
  EXPECT_TRUE(fs::exists(datos_ / "proxy_anterior.json")) << "left for the next start";
}

TEST_F(Conexion, UnaCarpetaDeDatosAjenaNoSeLeeNiSeEscribe) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  // The directory and its record are made before the start, so the program meets a folder that
  // already belongs to someone else.
  fs::create_directory(datos_);
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;
  ASSERT_EQ(::chown(datos_.c_str(), 65534, 65534), 0);
  // With every permission granted, the owner is the only thing left to object to.
  fs::permissions(datos_, fs::perms::all);

  const auto registro = registro_de_comandos(preparar());
  // A record that had been read would have produced the restore notice, so silence shows it was
  // left alone.
  EXPECT_EQ(avisos_.str(), "");
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)),
            std::unexpected(std::string("no se pudo escribir la configuracion: Operation not permitted (os error 1)")));
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_EQ(registro.despachar("desconectar", "{}"), std::unexpected(RECHAZO_LINUX));

  std::ifstream archivo(datos_ / "proxy_anterior.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(archivo), {}), PROXY_GUARDADO);
  // The record is the single entry, so neither the start nor the two commands added a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(datos_), {}), 1);
}

// The connect's answer, with the clock fields cut out: {"conectado":...,"duracion_s":<n>,"inicio_unix":<n>,...}.
std::string sin_reloj(std::string respuesta) {
  // ordered_json keeps the keys in the order they arrived; plain json would sort them and the
  // comparison with the literal text would fail.
  auto json = nlohmann::ordered_json::parse(respuesta);
  // The types are checked before the values are replaced. A duration of 0 passes and becomes
  // "<n>", while null or a string fails here.
  EXPECT_TRUE(json["duracion_s"].is_number_unsigned());
  EXPECT_TRUE(json["inicio_unix"].is_number_unsigned());
  json["duracion_s"] = "<n>";
  json["inicio_unix"] = "<n>";
  return json.dump();
}

TEST_F(Conexion, ConectarConUnBackendQueAceptaGuardaLoAnteriorApuntaYRespondeConectado) {
  const auto estado = preparar_con_backend_de_prueba();
  const auto registro = registro_de_comandos(estado);
  const auto antes = std::chrono::system_clock::now();

  const auto respuesta = registro.despachar("conectar", con_enlace(ENLACE));
  ASSERT_TRUE(respuesta.has_value()) << respuesta.error();
  EXPECT_EQ(sin_reloj(*respuesta),
            R"({"conectado":true,"nodo":"Casa","puerto_socks":10808,"puerto_http":10809,"duracion_s":"<n>",)"
            R"("inicio_unix":"<n>","subida_bytes":0,"bajada_bytes":0,"subida_bps":0,"bajada_bps":0,)"
            R"("killswitch_activo":false,"ipv6_bloqueado":true,"dns_protegido":null})");
  const auto inicio = nlohmann::json::parse(*respuesta)["inicio_unix"].get<std::uint64_t>();
  // Both sides are whole seconds, and a connect can finish within the second it began in, so
  // equality has to pass.
  EXPECT_GE(inicio, static_cast<std::uint64_t>(std::chrono::system_clock::to_time_t(antes)));
  EXPECT_EQ(nucleos_hijos(), 1);
  // The file must hold what was in force before the connect, since a later start may have nothing
  // else to restore from.
  EXPECT_EQ(leer_estado_proxy(leer(datos_ / "proxy_anterior.json")), EN_VIGOR);
  // One call, with the SOCKS port first and the HTTP port second.
  EXPECT_EQ(backend_->puertos_apuntados, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{10808, 10809}}));

  const auto desconectado = registro.despachar("desconectar", "{}");
  EXPECT_EQ(desconectado, DESCONECTADO);
  // Comparing the whole list checks the number of restores as well as the value: exactly one, with
  // the settings from before.
  EXPECT_EQ(backend_->restauraciones, std::vector<std::optional<EstadoProxy>>{EN_VIGOR});
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(estado->conexion.nodo_actual.bloquear()->has_value());
  EXPECT_FALSE(estado->conexion.inicio_conexion.bloquear()->has_value());
}

// Connecting again while connected must not save our own listeners as the user's settings: the record
// of the first connect is what the disconnect puts back.
TEST_F(Conexion, ConectarDosVecesConservaElRegistroDelPrimero) {
  const auto estado = preparar_con_backend_de_prueba();
  const auto registro = registro_de_comandos(estado);
  ASSERT_TRUE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
  // Imitates a desktop that now reports Sendal's own HTTP listener. If the second connect saved
  // what is in force, this value would end up in the file and the check on the record would fail.
  backend_->en_vigor = EstadoProxy{true, "gnome;mode='manual';http.host='127.0.0.1';http.port=10809", ""};
  *estado->conexion.muestra_anterior.bloquear() = MuestraTrafico{std::chrono::steady_clock::now(), 1u << 30, 1u << 30};

  const auto segunda = registro.despachar("conectar", con_enlace(ENLACE + "-2"));
  ASSERT_TRUE(segunda.has_value()) << segunda.error();
  EXPECT_EQ(nlohmann::json::parse(*segunda)["nodo"], "Casa-2");
  // The second core replaces the first; they would otherwise compete for the same fixed ports.
  EXPECT_EQ(nucleos_hijos(), 1);
  EXPECT_EQ(leer_estado_proxy(leer(datos_ / "proxy_anterior.json")), EN_VIGOR);
  EXPECT_EQ(registro.despachar("desconectar", "{}"), DESCONECTADO);
  // A single entry also shows that reconnecting didn't restore the settings halfway.
  EXPECT_EQ(backend_->restauraciones, std::vector<std::optional<EstadoProxy>>{EN_VIGOR});
}

// When the proxy step fails nothing of the attempt stays; when a reconnect fails, the earlier connection
// is gone too, so the user's settings come back instead of pointing at listeners nobody serves.
TEST_F(Conexion, UnConectarFallidoNoDejaNadaYDevuelveLoDelUsuarioSiHabiaConexion) {
  const auto estado = preparar_con_backend_de_prueba();
  const auto registro = registro_de_comandos(estado);
  // Makes only the step that points the system at the local ports fail; the settings in force can
  // still be read.
  backend_->respuesta_apuntar = std::unexpected(ErrorProxy{TipoErrorProxy::ConfiguracionRed, "bloqueado"});
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)),
            std::unexpected(std::string("no se puede leer la configuracion de red: bloqueado")));
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  // Nothing had been changed yet for the user, so there is nothing to put back.
  EXPECT_TRUE(backend_->restauraciones.empty());

  backend_->respuesta_apuntar = {};
  ASSERT_TRUE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
  backend_->respuesta_apuntar = std::unexpected(ErrorProxy{TipoErrorProxy::ConfiguracionRed, "bloqueado"});
  EXPECT_FALSE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
  EXPECT_EQ(nucleos_hijos(), 0);
  // The list was empty after the first failure and the successful connect adds nothing, so this
  // one entry comes from the failed reconnect.
  EXPECT_EQ(backend_->restauraciones, std::vector<std::optional<EstadoProxy>>{EN_VIGOR});
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  EXPECT_FALSE(estado->conexion.nodo_actual.bloquear()->has_value());
  EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
}

// A core that dies under a connection ends it at the next poll, as a disconnect would: the settings
// come back, the records go, and the answer is the usual disconnected state. A restore that fails there
// keeps its record for the disconnect that the page then asks for.
TEST_F(Conexion, UnNucleoQueMuereTerminaLaConexionEnElSiguienteSondeo) {
  for (const bool restaura : {true, false}) {
    SCOPED_TRACE(restaura ? "restaura" : "la restauracion falla");
    const auto estado = preparar_con_backend_de_prueba();
    const auto registro = registro_de_comandos(estado);
    ASSERT_TRUE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
    backend_->respuesta_restaurar = restaura ? std::expected<void, ErrorProxy>()
                                             : std::unexpected(ErrorProxy{TipoErrorProxy::ConfiguracionRed, "sin dconf"});
    const auto pid = (*estado->conexion.proceso_nucleo.bloquear())->pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The kill takes effect asynchronously, so this waits up to 100 × 50 ms, 5 seconds, for the
    // core to stop being counted.
    for (int i = 0; i < 100 && nucleos_hijos() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(nucleos_hijos(), 0);

    // The status is the same in both turns: a failed restore shows in the file that stays, not in
    // this answer.
    EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
    EXPECT_EQ(backend_->restauraciones, std::vector<std::optional<EstadoProxy>>{EN_VIGOR});
    EXPECT_FALSE(estado->conexion.proceso_nucleo.bloquear()->has_value());
    EXPECT_FALSE(estado->conexion.nodo_actual.bloquear()->has_value());
    EXPECT_FALSE(estado->conexion.inicio_conexion.bloquear()->has_value());
    EXPECT_FALSE(fs::exists(datos_ / "config.json"));
    EXPECT_EQ(fs::exists(datos_ / "proxy_anterior.json"), !restaura);

    EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
    EXPECT_EQ(backend_->restauraciones.size(), 1u) << "the connection ends once";
    backend_->respuesta_restaurar = {};
    EXPECT_EQ(registro.despachar("desconectar", "{}"), DESCONECTADO);
    // After a restore that worked there is no record left, so the disconnect passes nullopt. After
    // one that failed it tries again with the saved settings.
    EXPECT_EQ(backend_->restauraciones.back(), restaura ? std::nullopt : std::optional(EN_VIGOR));
    EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  }
}

// A run that was killed while connected left the node's credentials in config.json; the next start
// deletes them, in the default build too.
TEST_F(Conexion, AlArrancarSeBorraLaConfiguracionQueDejoUnaEjecucionAnterior) {
  // The files must exist before the start, and so must their directory, which the program would
  // otherwise create.
  fs::create_directories(datos_);
  std::ofstream(datos_ / "config.json") << "{\"credenciales\":1}";
  std::ofstream(datos_ / "config.json.tmp") << "{";
  const auto estado = preparar();
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(fs::exists(datos_ / "config.json.tmp"));
}

TEST_F(Conexion, ElEstadoConectadoDaLaDuracionYLasTasas) {
  const auto estado = preparar_con_backend_de_prueba();
  const auto registro = registro_de_comandos(estado);
  ASSERT_TRUE(registro.despachar("conectar", con_enlace(ENLACE)).has_value());
  *estado->conexion.inicio_conexion.bloquear() = std::chrono::system_clock::now() - std::chrono::seconds(90);

  const auto respuesta = nlohmann::json::parse(*registro.despachar("estado", "{}"));
  EXPECT_EQ(respuesta["conectado"], true);
  EXPECT_EQ(respuesta["nodo"], "Casa");
  EXPECT_GE(respuesta["duracion_s"].get<std::uint64_t>(), 90u);
  // The start time was moved 90 seconds back; the upper bound leaves 5 seconds for a slow machine.
  EXPECT_LE(respuesta["duracion_s"].get<std::uint64_t>(), 95u);
  EXPECT_TRUE(estado->conexion.muestra_anterior.bloquear()->has_value()) << "the first call keeps its baseline";
  EXPECT_EQ(registro.despachar("desconectar", "{}"), DESCONECTADO);
}

// A second start of the same user finds the directory taken: it must not consume the running one's
// saved settings, and gets the refusal the program prints.
TEST_F(Conexion, UnSegundoArranqueNoTocaLosArchivosDelPrimero) {
  const auto primero = preparar();
  // Written after the first start, which would otherwise have consumed it.
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;

  // The first state is still alive and holds the same directory, so this start has to fail before
  // it reaches the restore step.
  const auto segundo = preparar_aplicacion(datos_, NUCLEO, std::make_unique<ProxyDePrueba>(), avisos_);
  EXPECT_EQ(segundo, std::unexpected(std::string(YA_ABIERTO)));
  EXPECT_EQ(leer(datos_ / "proxy_anterior.json"), PROXY_GUARDADO);
  EXPECT_EQ(avisos_.str(), "");
}

}  // namespace
}  // namespace sendal
