#include "catalog/descarga_catalogo.h"

#include <algorithm>
#include <string>

#include "catalog/firma.h"
#include "catalog/lector_catalogo.h"
#include "comun/rellenar.h"

namespace sendal {
namespace {

std::uint32_t copiar_version(Cerrojo<std::uint32_t>& version_aceptada) {
  auto guarda = version_aceptada.bloquear();
  return guarda.roto() ? 0 : *guarda;
}

// Two downloads that overlap would otherwise let the one that ends last lower the floor; keeping the
// larger value means the floor only ever rises.
void guardar_version(Cerrojo<std::uint32_t>& version_aceptada, std::uint32_t version) {
  auto guarda = version_aceptada.bloquear();
  if (!guarda.roto()) *guarda = std::max(*guarda, version);
}

}  // namespace

std::expected<Catalogo, ErrorCatalogo> descargar_catalogo(const FuentesCatalogo& fuentes,
                                                          Cerrojo<std::uint32_t>& version_aceptada,
                                                          const Cancelacion* cancelacion, std::ostream& avisos) {
  const std::uint32_t ultima = copiar_version(version_aceptada);
  ClienteHttp cliente(fuentes.raices, fuentes.tiempos, cancelacion);
  // One line per mirror that failed, saying where and why; the page keeps its fixed texts. Once the
  // download is abandoned (the window closed) nobody is waiting for an explanation.
  const auto explicar = [&](std::string_view base, std::string_view archivo, std::string_view causa) {
    if (cancelacion == nullptr || !cancelacion->pedida()) avisos << rellenar("espejo {}: {}: {}\n", {base, archivo, causa});
  };
  bool hubo_documento = false;
  for (const std::string_view base : fuentes.espejos) {
    const auto documento = descargar_texto(cliente, rellenar("{}/servers.json", {base}));
    if (!documento) {
      explicar(base, "servers.json", texto(documento.error()));
      continue;
    }
    hubo_documento = true;
    // A document and its signature always come from the same mirror.
    const auto firma = descargar_texto(cliente, rellenar("{}/servers.json.sig", {base}));
    if (!firma) {
      explicar(base, "servers.json.sig", texto(firma.error()));
      continue;
    }
    if (!verificar_firma(*documento, *firma, fuentes.clave_publica_base64)) {
      explicar(base, "servers.json.sig", "firma: no verifica el documento con la clave de este programa");
      continue;
    }

    auto catalogo = leer_catalogo(*documento);
    if (!catalogo) {
      ErrorCatalogo error{.tipo = TipoErrorCatalogo::Ilegible, .descripcion = texto(catalogo.error())};
      explicar(base, "servers.json", texto(error));
      return std::unexpected(std::move(error));
    }
    if (catalogo->version < ultima) {
      const ErrorCatalogo error{.tipo = TipoErrorCatalogo::Retroceso, .ofrecida = catalogo->version, .ultima = ultima};
      explicar(base, "servers.json", texto(error));
      return std::unexpected(error);
    }
    guardar_version(version_aceptada, catalogo->version);
    return std::move(*catalogo);
  }
  return std::unexpected(ErrorCatalogo{.tipo = hubo_documento ? TipoErrorCatalogo::SinFirma : TipoErrorCatalogo::SinEspejo});
}

}  // namespace sendal
