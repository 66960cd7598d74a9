#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "ajustes.h"
#include "apoyo/cerrojo_roto.h"
#include "apoyo/directorio_temporal.h"
#include "apoyo/procesos.h"
#include "config/configuracion.h"
#include "lib/comandos.h"
#include "lib/preparar_aplicacion.h"
#include "xray_manager/nucleo.h"

// The connection commands end to end on Linux: the state record, the stand-in core as a real process on
// the fixed ports, and the proxy backend that refuses. ctest runs these one at a time.
namespace sendal {
namespace {

using prueba::DirectorioTemporal;
using prueba::romper;
using prueba::existe_proceso;
using prueba::nucleos_hijos;
namespace fs = std::filesystem;

const fs::path NUCLEO = fs::path(SENDAL_DIR_BINARIOS) / "xray";
const std::string RECHAZO_LINUX =
    "no se puede leer la configuracion de red: el proxy del sistema aun no esta implementado en esta plataforma";
const std::string DESCONECTADO =
    R"({"conectado":false,"nodo":null,"puerto_socks":10808,"puerto_http":10809,"duracion_s":null,)"
    R"("inicio_unix":null,"subida_bytes":0,"bajada_bytes":0,"subida_bps":0,"bajada_bps":0,)"
    R"("killswitch_activo":null,"ipv6_bloqueado":null,"dns_protegido":null})";
const std::string ENLACE =
    "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@nodo.example:443?security=reality&pbk=k&sni=s#Casa";
const std::string PROXY_GUARDADO = R"({"activo":true,"servidor":"10.0.0.1:3128","excepciones":""})";

std::string con_enlace(const std::string& enlace) { return nlohmann::json({{"enlace", enlace}}).dump(); }

class Conexion : public ::testing::Test {
 protected:
  std::shared_ptr<EstadoAplicacion> preparar(fs::path ruta_nucleo = NUCLEO) {
    return preparar_aplicacion(datos_, std::move(ruta_nucleo), avisos_);
  }

  DirectorioTemporal directorio_;
  fs::path datos_ = directorio_ / std::string(ajustes::IDENTIFICADOR);
  std::ostringstream avisos_;
};

TEST_F(Conexion, AlArrancarElEstadoEsElDesconectado) {
  const auto registro = registro_de_comandos(preparar());
  EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
}

TEST_F(Conexion, UnEnlaceInvalidoNoTocaNada) {
  const auto registro = registro_de_comandos(preparar());
  EXPECT_EQ(registro.despachar("conectar", con_enlace("vless://")),
            std::unexpected(std::string("falta el identificador de usuario")));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_EQ(nucleos_hijos(), 0);
}

TEST_F(Conexion, SinNucleoSeNombraLaRutaYNoSeEscribeLaConfiguracion) {
  const auto ruta = directorio_ / "no_esta" / "xray";
  const auto registro = registro_de_comandos(preparar(ruta));
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)),
            std::unexpected("no se encuentra el nucleo en " + ruta.string()));
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
}

TEST_F(Conexion, ConectarArrancaYDetieneElNucleoYRespondeElRechazoDelProxy) {
  const auto registro = registro_de_comandos(preparar());
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)), std::unexpected(RECHAZO_LINUX));
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_FALSE(fs::exists(datos_ / "config.json"));
  EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  EXPECT_EQ(registro.despachar("estado", "{}"), DESCONECTADO);
}

TEST_F(Conexion, DesconectarDetieneVaciaLosRegistrosYRespondeElRechazo) {
  const auto estado = preparar();
  const auto registro = registro_de_comandos(estado);
  ASSERT_TRUE(iniciar_nucleo(estado->conexion, {.nucleo = NUCLEO, .config = estado->ruta_config},
                             construir_configuracion(Nodo{}))
                  .has_value());
  const auto pid = (*estado->conexion.proceso_nucleo.bloquear())->pid();
  *estado->conexion.nodo_actual.bloquear() = Nodo{};
  *estado->conexion.inicio_conexion.bloquear() = std::chrono::system_clock::now();
  *estado->conexion.muestra_anterior.bloquear() = MuestraTrafico{};
  std::ofstream(datos_ / "config.json.tmp") << "{";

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
    avisos_.str("");
    fs::create_directories(datos_);
    std::ofstream(datos_ / "proxy_anterior.json") << contenido;
    const auto estado = preparar();
    EXPECT_EQ(avisos_.str(), aviso);
    EXPECT_FALSE(fs::exists(datos_ / "proxy_anterior.json"));
  }
}

TEST_F(Conexion, LiberarElEstadoDetieneElNucleoYConsumeElArchivoGuardado) {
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

TEST_F(Conexion, UnaCarpetaDeDatosAjenaNoSeLeeNiSeEscribe) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  fs::create_directory(datos_);
  std::ofstream(datos_ / "proxy_anterior.json") << PROXY_GUARDADO;
  ASSERT_EQ(::chown(datos_.c_str(), 65534, 65534), 0);
  fs::permissions(datos_, fs::perms::all);

  const auto registro = registro_de_comandos(preparar());
  EXPECT_EQ(avisos_.str(), "");
  EXPECT_EQ(registro.despachar("conectar", con_enlace(ENLACE)),
            std::unexpected(std::string("no se pudo escribir la configuracion: Operation not permitted (os error 1)")));
  EXPECT_EQ(nucleos_hijos(), 0);
  EXPECT_EQ(registro.despachar("desconectar", "{}"), std::unexpected(RECHAZO_LINUX));

  std::ifstream archivo(datos_ / "proxy_anterior.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(archivo), {}), PROXY_GUARDADO);
  EXPECT_EQ(std::distance(fs::directory_iterator(datos_), {}), 1);
}

}  // namespace
}  // namespace sendal
