#include "xray_manager/nucleo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "apoyo/directorio_temporal.h"
#include "apoyo/procesos.h"
#include "apoyo/variable_entorno.h"
#include "config/configuracion.h"
#include "xray_manager/calcular_estado.h"

// The stand-in core as a real process on the fixed ports 10808-10810; ctest runs these one at a time.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::existe_proceso;
using prueba::nucleos_hijos;
using prueba::VariableEntorno;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path NUCLEO = fs::path(SENDAL_DIR_BINARIOS) / "xray";

// A failed connect is recorded but the descriptor is returned anyway, so the caller's next
// exchange fails as well.
Descriptor conectar_local(std::uint16_t puerto) {
  Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(puerto);
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(socket.numero(), reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0) << puerto;
  return socket;
}

// send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a connection closed by
// the peer into an error return instead of a SIGPIPE that would end the whole test program.
void enviar_todo(const Descriptor& socket, std::string_view datos) {
  while (!datos.empty()) {
    const auto enviado = ::send(socket.numero(), datos.data(), datos.size(), MSG_NOSIGNAL);
    ASSERT_GT(enviado, 0);
    datos.remove_prefix(static_cast<std::size_t>(enviado));
  }
}

// Asks for no more than what is still missing, so bytes of a later message stay in the socket. If
// the peer closes or an error occurs, the result is shorter than requested and callers must check
// its size.
std::string recibir(const Descriptor& socket, std::size_t cuantos) {
  std::string recibido;
  char bloque[65536];
  while (recibido.size() < cuantos) {
    const auto leido = ::recv(socket.numero(), bloque, std::min(sizeof bloque, cuantos - recibido.size()), 0);
    if (leido <= 0) break;
    recibido.append(bloque, static_cast<std::size_t>(leido));
  }
  return recibido;
}

// A SOCKS5 CONNECT to an IPv4 destination through the core; returns the reply code.
int pedir_socks(const Descriptor& socket, const char* ip, std::uint16_t puerto) {
  // The lengths are given explicitly because the messages contain zero bytes, at which a string
  // built from the literal alone would stop. This offers one method, no authentication, and the
  // core has to choose it.
  enviar_todo(socket, std::string("\x05\x01\x00", 3));
  EXPECT_EQ(recibir(socket, 2), std::string("\x05\x00", 2));
  std::string peticion("\x05\x01\x00\x01", 4);
  in_addr direccion{};
  ::inet_pton(AF_INET, ip, &direccion);
  // inet_pton already leaves the address in network order, so its four bytes are copied as they
  // are.
  peticion.append(reinterpret_cast<const char*>(&direccion), 4);
  // The port goes high byte first: 10808 is 0x2A38 and travels as 0x2A, 0x38.
  peticion += static_cast<char>(puerto >> 8);
  peticion += static_cast<char>(puerto & 0xff);
  enviar_todo(socket, peticion);
  // A reply with an IPv4 address takes 10 bytes, with the code in the second. The cast to unsigned
  // keeps a code above 127 from turning negative and being confused with the -1 of a short reply.
  const auto respuesta = recibir(socket, 10);
  return respuesta.size() == 10 ? static_cast<unsigned char>(respuesta[1]) : -1;
}

// Echoes everything one client sends until it closes.
class ServidorEco {
 public:
  // Binding with port 0 lets the system pick a free one, which getsockname then reads back. The
  // socket is already listening before the thread starts, so a client may connect before accept4
  // is reached.
  ServidorEco() : escucha_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    ::bind(escucha_.numero(), reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    ::listen(escucha_.numero(), 1);
    ::getsockname(escucha_.numero(), reinterpret_cast<sockaddr*>(&dir), &largo);
    puerto_ = ntohs(dir.sin_port);
    hilo_ = std::thread([this] {
      const Descriptor cliente(::accept4(escucha_.numero(), nullptr, nullptr, SOCK_CLOEXEC));
      char bloque[65536];
      ssize_t leido;
      while ((leido = ::recv(cliente.numero(), bloque, sizeof bloque, 0)) > 0) {
        ::send(cliente.numero(), bloque, static_cast<std::size_t>(leido), MSG_NOSIGNAL);
      }
    });
  }
  // The thread holds this, so a copy would leave it working on the wrong object.
  ServidorEco(const ServidorEco&) = delete;
  ServidorEco& operator=(const ServidorEco&) = delete;
  // The shutdown wakes accept4 if nobody ever connected. With a client connected, the thread ends
  // only when that client closes or fails, so the client's socket must be closed before this
  // destructor runs or join waits forever.
  ~ServidorEco() {
    ::shutdown(escucha_.numero(), SHUT_RDWR);
    hilo_.join();
  }

  [[nodiscard]] std::uint16_t puerto() const { return puerto_; }

 private:
  Descriptor escucha_;
  std::uint16_t puerto_ = 0;
  std::thread hilo_;
};

class Nucleo : public ::testing::Test {
 protected:
  // Stops the core even when an ASSERT cut the test short; otherwise it would keep the fixed ports
  // and the next test could not start its own. Tests that already stopped it rely on a second stop
  // being harmless.
  ~Nucleo() override { detener_nucleo(conexion_, rutas_.config); }

  std::expected<void, ErrorNucleo> iniciar() {
    return iniciar_nucleo(conexion_, rutas_, construir_configuracion(nodo_), avisos_);
  }
  std::optional<pid_t> pid_retenido() {
    auto proceso = conexion_.proceso_nucleo.bloquear();
    return proceso->has_value() ? std::optional((*proceso)->pid()) : std::nullopt;
  }
  fs::path temporal() const { return rutas_.config.parent_path() / "config.json.tmp"; }

  DirectorioTemporal directorio_;
  ConexionNucleo conexion_;
  RutasNucleo rutas_{.nucleo = NUCLEO, .config = directorio_ / "datos" / "config.json"};
  Nodo nodo_{.uuid = "b831381d-6324-4d53-ad4f-8cda48b30811", .host = "nodo.example", .port = 443, .transport = "tcp"};
  std::ostringstream avisos_;
};

// The executable is looked for before anything is written, so a wrong path leaves no configuration
// behind.
TEST_F(Nucleo, SinEjecutableNombraLaRutaYNoEscribeNada) {
  rutas_.nucleo = directorio_ / "no_esta" / "xray";
  const auto resultado = iniciar();
  ASSERT_FALSE(resultado.has_value());
  EXPECT_EQ(texto(resultado.error()), "no se encuentra el nucleo en " + rutas_.nucleo.string());
  EXPECT_FALSE(fs::exists(rutas_.config));
  EXPECT_EQ(pid_retenido(), std::nullopt);
}

// Here the path exists, so the failure comes later, at launch, after the configuration was
// written; that file is left in place. Executing a directory and executing a file without the
// execute bit both give error 13, even for root.
TEST_F(Nucleo, UnEjecutableQueNoArrancaDaElErrorDelSistemaYDejaLaConfiguracion) {
  std::ofstream(directorio_ / "sin_permiso") << "";
  for (const auto& ruta : {directorio_.ruta(), directorio_ / "sin_permiso"}) {
    rutas_.nucleo = ruta;
    const auto resultado = iniciar();
    ASSERT_FALSE(resultado.has_value());
    EXPECT_EQ(texto(resultado.error()), "el nucleo no arranca: Permission denied (os error 13)") << ruta;
    EXPECT_TRUE(fs::exists(rutas_.config));
    EXPECT_EQ(pid_retenido(), std::nullopt);
  }
}

TEST_F(Nucleo, UnNucleoQueSaleEnSeguidaDaSuCodigoYSuUltimaLineaVaAlErrorEstandar) {
  const std::string muerte = "el nucleo murio nada mas arrancar (codigo 23)";
  struct Caso {
    std::string dice;
    std::string aviso;
  };
  const std::vector<Caso> casos{
      {"Xray 1.0\nFailed to start: open geoip.dat: no such file\n\n  \r\n", muerte + ": Failed to start: open geoip.dat: no such file\n"},
      {"", muerte + " sin escribir nada\n"},
      {"sin salto final", muerte + ": sin salto final\n"},
      // Whatever it prints stays on one line of a terminal, as valid UTF-8.
      {"\x1b[31mrojo\x07\xff\x1b\n", muerte + ": [31mrojo \uFFFD\n"},
      // Only the last few KiB are kept.
      {std::string(9000, 'y'), muerte + ": " + std::string(4096, 'y') + "\n"},
  };
  const VariableEntorno salida("SENDAL_NUCLEO_SALIDA", "23");
  for (const auto& caso : casos) {
    const VariableEntorno mensaje("SENDAL_NUCLEO_MENSAJE", caso.dice);
    avisos_.str("");
    const auto resultado = iniciar();
    ASSERT_FALSE(resultado.has_value());
    EXPECT_EQ(texto(resultado.error()), muerte);
    EXPECT_EQ(avisos_.str(), caso.aviso);
    EXPECT_EQ(pid_retenido(), std::nullopt);
  }
}

TEST_F(Nucleo, DeUnNucleoQueArrancaNoSeGuardaNiSeEscribeNadaDeLoQueDice) {
  const VariableEntorno mensaje("SENDAL_NUCLEO_MENSAJE", "Failed to start: esto no es verdad\n");
  ASSERT_TRUE(iniciar().has_value());
  EXPECT_EQ(avisos_.str(), "");
}

TEST_F(Nucleo, ArrancaSeQuedaEnElHuecoYAlDetenerseNoQuedaNiProcesoNiArchivos) {
  ASSERT_TRUE(iniciar().has_value());
  // Taken before the stop, which empties the slot and with it the only record of the pid.
  const auto pid = pid_retenido();
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(existe_proceso(*pid));
  struct stat datos {};
  ASSERT_EQ(::stat(rutas_.config.c_str(), &datos), 0);
  EXPECT_EQ(datos.st_mode & 07777, 0600u);

  detener_nucleo(conexion_, rutas_.config);
  EXPECT_FALSE(existe_proceso(*pid)) << "killed and reaped";
  EXPECT_EQ(pid_retenido(), std::nullopt);
  EXPECT_FALSE(fs::exists(rutas_.config));
}

TEST_F(Nucleo, AlDetenerloMuereTambienLoQueElNucleoArranco) {
  const auto archivo_pid = directorio_ / "ayudante.pid";
  const VariableEntorno ayudante("SENDAL_NUCLEO_AYUDANTE", archivo_pid.string());
  ASSERT_TRUE(iniciar().has_value());
  pid_t pid = 0;
  std::ifstream(archivo_pid) >> pid;
  ASSERT_GT(pid, 0) << "the core did not start its helper";
  // Opened while the helper is alive: the descriptor stays tied to that process even if its pid is
  // reused later, which a bare number could not guarantee.
  const Descriptor vigilado(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  ASSERT_TRUE(vigilado.valido());

  detener_nucleo(conexion_, rutas_.config);
  // Orphaned, the helper is reaped by someone else: the pidfd turns readable when it exits. The bound
  // only keeps a broken build from hanging the suite.
  pollfd espera{.fd = vigilado.numero(), .events = POLLIN, .revents = 0};
  const bool murio = ::poll(&espera, 1, 10'000) == 1;
  if (!murio) ::kill(pid, SIGKILL);
  EXPECT_TRUE(murio);
}

// The second start has to remove the first core, since both need the same fixed ports. The count
// of children catches a first core that was dropped from the slot but left running.
TEST_F(Nucleo, DosArranquesSeguidosDejanUnSoloNucleo) {
  ASSERT_TRUE(iniciar().has_value());
  const auto primero = pid_retenido();
  ASSERT_TRUE(iniciar().has_value());
  const auto segundo = pid_retenido();
  ASSERT_TRUE(primero && segundo);
  EXPECT_NE(*primero, *segundo);
  EXPECT_FALSE(existe_proceso(*primero));
  EXPECT_EQ(nucleos_hijos(), 1);
}

// Covers what an interrupted run can leave behind: a configuration and a half-written temporary.
// The stop removes both even though the slot is empty.
TEST_F(Nucleo, DetenerSinNadaEnMarchaBorraAmbosArchivos) {
  fs::create_directories(rutas_.config.parent_path());
  std::ofstream(rutas_.config) << "{}";
  std::ofstream(temporal()) << "{";
  detener_nucleo(conexion_, rutas_.config);
  EXPECT_FALSE(fs::exists(rutas_.config));
  EXPECT_FALSE(fs::exists(temporal()));
}

TEST_F(Nucleo, LoQueElNucleoEscribeNoLoDetieneNiDuranteNiTrasElArranque) {
  // Far more than a pipe holds, on either stream: a core writing to a pipe nobody reads would block there.
  // The late noise comes after the grace period and before the core opens its listeners.
  for (const auto* variable : {"SENDAL_NUCLEO_RUIDO", "SENDAL_NUCLEO_RUIDO_TARDIO"}) {
    const VariableEntorno ruido(variable, std::to_string(8 << 20));
    ASSERT_TRUE(iniciar().has_value()) << variable;
    const auto responde = [] {
      const auto consulta = ejecutar_capturando_hasta(
          {.ejecutable = NUCLEO, .argumentos = {"api", "statsquery", "--server=127.0.0.1:10810"}},
          std::chrono::steady_clock::now() + 5s, 1 << 20);
      return consulta && *consulta && (*consulta)->fin.exito();
    };
    // The bound only keeps a broken build from hanging the suite.
    const auto limite = std::chrono::steady_clock::now() + 20s;
    bool respondio = responde();
    while (!respondio && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(100ms);
      respondio = responde();
    }
    EXPECT_TRUE(respondio) << variable;
    EXPECT_EQ(avisos_.str(), "");
  }
}

TEST_F(Nucleo, ElTraficoRealPorElSocksSubeLosContadoresYDaUnaTasa) {
  ASSERT_TRUE(iniciar().has_value());
  // The clock is a local variable captured by reference, so the measured interval is exactly the 2
  // s added below, however long the transfer takes.
  auto monotono = std::chrono::steady_clock::now();
  // The nft program does not exist, which gives a kill switch reported as off while ipv6_bloqueado
  // stays true.
  const EntornoEstado entorno{.programa_nft = directorio_ / "sin_nft",
                              .reloj_monotono = [&monotono] { return monotono; }};
  const auto antes = calcular_estado(conexion_, NUCLEO, entorno);
  EXPECT_TRUE(antes.conectado);
  EXPECT_EQ(antes.subida_bps, 0u);
  EXPECT_EQ(antes.protecciones,
            (Protecciones{.killswitch_activo = false, .ipv6_bloqueado = true, .dns_protegido = std::nullopt}));

  constexpr std::size_t TAMANO = 300'000;
  {
    // Declared before the socket, so it is destroyed after it: closing the client is what lets the
    // echo thread finish and the server's destructor return.
    ServidorEco eco;
    const auto socket = conectar_local(PUERTO_SOCKS);
    ASSERT_EQ(pedir_socks(socket, "127.0.0.1", eco.puerto()), 0);
    const std::string datos(TAMANO, 'd');
    // Sending runs in its own thread because the echo comes back meanwhile. Sending all 300'000
    // bytes before reading any could fill the buffers in both directions and leave each side
    // waiting for the other.
    std::thread emisor([&] { enviar_todo(socket, datos); });
    EXPECT_EQ(recibir(socket, TAMANO), datos);
    emisor.join();
  }
  monotono += 2s;
  const auto despues = calcular_estado(conexion_, NUCLEO, entorno);
  // The counters are compared with the earlier reading, and the rate is 300'000 / 2 = 150'000 in
  // each direction.
  EXPECT_EQ(despues.subida_bytes, antes.subida_bytes + TAMANO);
  EXPECT_EQ(despues.bajada_bytes, antes.bajada_bytes + TAMANO);
  EXPECT_EQ(despues.subida_bps, TAMANO / 2);
  EXPECT_EQ(despues.bajada_bps, TAMANO / 2);
}

TEST_F(Nucleo, ElSustitutoNoLlevaANadaFueraDeLoopback) {
  ASSERT_TRUE(iniciar().has_value());
  const auto socket = conectar_local(PUERTO_SOCKS);
  EXPECT_EQ(pedir_socks(socket, "192.0.2.1", 80), 2) << "connection not allowed by ruleset";
}

TEST_F(Nucleo, SiMuereElProgramaQueLoArrancoElNucleoMuereConEl) {
  // The helper's output goes to a pipe, from which the core's pid is read; its errors go to the
  // test's own output, where a failed start can be seen.
  auto programa = lanzar({.ejecutable = SENDAL_SOSTENER_NUCLEO,
                          .argumentos = {NUCLEO.string(), rutas_.config.string()},
                          .salida = DestinoEstandar::Tuberia,
                          .error = DestinoEstandar::Heredado});
  ASSERT_TRUE(programa.has_value());
  std::string linea;
  char caracter;
  while (::read(programa->salida().numero(), &caracter, 1) == 1 && caracter != '\n') linea += caracter;
  // The read loop also ends when the pipe closes, so an empty line means that the helper exited
  // without printing a pid.
  ASSERT_FALSE(linea.empty()) << "the helper could not start the core";
  const pid_t nucleo = std::stoi(linea);
  const Descriptor vigilado(static_cast<int>(::syscall(SYS_pidfd_open, nucleo, 0)));
  ASSERT_TRUE(vigilado.valido());

  // The helper has no code that stops the core, so the core's end can only follow from the
  // helper's death. The pidfd is opened before this point, while the core still runs.
  ASSERT_TRUE(programa->matar().has_value());
  ASSERT_TRUE(programa->esperar().has_value());
  // The pidfd turns readable when the core has exited, whoever reaps it. The bound only keeps a broken
  // build from hanging the suite.
  pollfd espera{.fd = vigilado.numero(), .events = POLLIN, .revents = 0};
  const bool murio = ::poll(&espera, 1, 10'000) == 1;
  if (!murio) ::kill(nucleo, SIGKILL);
  EXPECT_TRUE(murio);
}

}  // namespace
}  // namespace sendal
