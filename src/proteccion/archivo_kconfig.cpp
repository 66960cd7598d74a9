#include "proteccion/archivo_kconfig.h"

#include <algorithm>
#include <vector>

#include "comun/rellenar.h"

namespace sendal {
namespace {

constexpr std::string_view ESPACIOS = " \t\r";

std::string_view recortar(std::string_view texto) {
  const auto inicio = texto.find_first_not_of(ESPACIOS);
  if (inicio == std::string_view::npos) return {};
  return texto.substr(inicio, texto.find_last_not_of(ESPACIOS) - inicio + 1);
}

std::vector<std::string> partir_lineas(std::string_view texto) {
  std::vector<std::string> lineas;
  std::size_t inicio = 0;
  while (true) {
    const auto fin = texto.find('\n', inicio);
    lineas.emplace_back(texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio));
    if (fin == std::string_view::npos) return lineas;
    inicio = fin + 1;
  }
}

std::string unir_lineas(const std::vector<std::string>& lineas) {
  std::string texto;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    if (i > 0) texto += '\n';
    texto += lineas[i];
  }
  return texto;
}

// Where the value of an entry line sits: after the '=' and the spaces that follow it, up to the spaces
// that end the line.
struct Entrada {
  std::size_t linea;
  std::size_t inicio_valor;
  std::size_t fin_valor;
};

// The lines of the file, with the entries of one key in one group found.
struct Mapa {
  std::vector<std::string> lineas;
  std::vector<Entrada> entradas;         // of the key, in file order
  std::optional<std::size_t> fin_grupo;  // the line after the last non-blank line of the group's last section
};

std::expected<Mapa, std::string> trazar(std::string_view texto, std::string_view grupo, std::string_view clave) {
  Mapa mapa{partir_lineas(texto), {}, std::nullopt};
  const std::string cabecera = rellenar("[{}]", {grupo});
  bool dentro = false;
  bool hubo_grupo = false;
  for (std::size_t i = 0; i < mapa.lineas.size(); ++i) {
    const auto linea = recortar(mapa.lineas[i]);
    if (linea.starts_with('[')) {
      // [$i] before any group locks the whole file ([$Version] is a group like any other).
      if (linea == "[$i]" && !hubo_grupo) return std::unexpected("kioslaverc esta bloqueado entero");
      hubo_grupo = true;
      if (linea.starts_with(cabecera) && linea.substr(cabecera.size()).starts_with("[$")) {
        return std::unexpected(rellenar("el grupo {} de kioslaverc esta bloqueado", {grupo}));
      }
      // "[Proxy Settings][Otro]" is a group nested in it, not the group itself.
      dentro = linea == cabecera;
      if (dentro) mapa.fin_grupo = i + 1;
      continue;
    }
    if (!dentro) continue;
    if (!linea.empty()) mapa.fin_grupo = i + 1;
    if (linea.empty() || linea.starts_with('#')) continue;
    const auto igual = mapa.lineas[i].find('=');
    if (igual == std::string::npos) continue;
    const auto nombre = recortar(std::string_view(mapa.lineas[i]).substr(0, igual));
    if (nombre.starts_with(clave) && nombre.size() > clave.size() && nombre[clave.size()] == '[') {
      return std::unexpected(rellenar("la entrada {} de kioslaverc esta bloqueada o lleva opciones", {clave}));
    }
    if (nombre != clave) continue;
    const std::string_view resto(mapa.lineas[i]);
    auto inicio = resto.find_first_not_of(" \t", igual + 1);
    if (inicio == std::string_view::npos) inicio = resto.size();
    const auto ultimo = resto.find_last_not_of(ESPACIOS);
    const auto fin = ultimo == std::string_view::npos || ultimo < inicio ? inicio : ultimo + 1;
    mapa.entradas.push_back({i, inicio, fin});
  }
  return mapa;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> valor_kconfig(std::string_view texto, std::string_view grupo,
                                                                     std::string_view clave) {
  auto mapa = trazar(texto, grupo, clave);
  if (!mapa) return std::unexpected(mapa.error());
  if (mapa->entradas.empty()) return std::nullopt;
  const auto& ultima = mapa->entradas.back();
  return mapa->lineas[ultima.linea].substr(ultima.inicio_valor, ultima.fin_valor - ultima.inicio_valor);
}

std::expected<std::string, std::string> cambiar_kconfig(std::string_view texto, std::string_view grupo,
                                                        std::span<const CambioAjuste> cambios) {
  // Lines added end as the file's first line ends, so a file written on Windows stays CRLF throughout.
  const auto primera = texto.find('\n');
  const bool crlf = primera != std::string_view::npos && primera > 0 && texto[primera - 1] == '\r';
  const std::string fin_linea = crlf ? "\r" : "";
  std::string actual(texto);
  for (const auto& cambio : cambios) {
    auto mapa = trazar(actual, grupo, cambio.nombre);
    if (!mapa) return std::unexpected(mapa.error());
    auto& lineas = mapa->lineas;
    std::vector<std::size_t> a_borrar;
    for (const auto& entrada : mapa->entradas) a_borrar.push_back(entrada.linea);
    if (cambio.valor && !mapa->entradas.empty()) {
      // The last entry is the one KConfig reads: it keeps its place and its spacing.
      const auto& ultima = mapa->entradas.back();
      auto& linea = lineas[ultima.linea];
      linea = linea.substr(0, ultima.inicio_valor) + *cambio.valor + linea.substr(ultima.fin_valor);
      a_borrar.pop_back();
    }
    for (auto i = a_borrar.rbegin(); i != a_borrar.rend(); ++i) {
      lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(*i));
      if (mapa->fin_grupo && *mapa->fin_grupo > *i) --*mapa->fin_grupo;
    }
    if (cambio.valor && mapa->entradas.empty()) {
      const std::string nueva = rellenar("{}={}", {cambio.nombre, *cambio.valor}) + fin_linea;
      if (mapa->fin_grupo) {
        lineas.insert(lineas.begin() + static_cast<std::ptrdiff_t>(*mapa->fin_grupo), nueva);
      } else {
        // A new group at the end, after a blank line as KConfig separates groups, and ending the line.
        if (lineas.back().empty()) lineas.pop_back();
        if (!lineas.empty() && !recortar(lineas.back()).empty()) lineas.push_back(fin_linea);
        lineas.push_back(rellenar("[{}]", {grupo}) + fin_linea);
        lineas.push_back(nueva);
        lineas.emplace_back();
      }
    }
    actual = unir_lineas(lineas);
  }
  return actual;
}

bool hay_grupo_kconfig(std::string_view texto, std::string_view grupo) {
  const std::string cabecera = rellenar("[{}]", {grupo});
  return std::ranges::any_of(partir_lineas(texto),
                             [&](const std::string& linea) { return recortar(linea) == cabecera; });
}

std::string quitar_grupo_vacio_kconfig(std::string_view texto, std::string_view grupo) {
  const std::string cabecera = rellenar("[{}]", {grupo});
  auto lineas = partir_lineas(texto);
  std::vector<std::pair<std::size_t, std::size_t>> secciones;  // [header, next header or end)
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    if (recortar(lineas[i]) != cabecera) continue;
    auto fin = i + 1;
    while (fin < lineas.size() && !recortar(lineas[fin]).starts_with('[')) {
      if (!recortar(lineas[fin]).empty()) return std::string(texto);
      ++fin;
    }
    secciones.emplace_back(i, fin);
    i = fin - 1;
  }
  for (auto seccion = secciones.rbegin(); seccion != secciones.rend(); ++seccion) {
    auto [inicio, fin] = *seccion;
    // A group that ended the file takes with it the blank line that set it apart, as it was added, and
    // the line before it ends the file again.
    const bool al_final = fin == lineas.size();
    if (al_final && inicio > 0 && recortar(lineas[inicio - 1]).empty()) --inicio;
    lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(inicio),
                 lineas.begin() + static_cast<std::ptrdiff_t>(fin));
    if (al_final && !lineas.empty()) lineas.emplace_back();
  }
  return unir_lineas(lineas);
}

}  // namespace sendal
