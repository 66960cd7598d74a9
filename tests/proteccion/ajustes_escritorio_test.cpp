/*
 * Checks two text formats used to save and change a desktop's proxy settings. The first packs a
 * desktop name and its settings into one line, which travels in the server field of the saved
 * proxy record. The second is KDE's configuration file, edited as text: values are read, replaced
 * by the local ports and put back, and the rest of the file has to survive that trip. Both parts
 * rest on the same demand, that what was read can be restored exactly.
 */
#include "proteccion/ajustes_escritorio.h"

#include <gtest/gtest.h>

#include "proteccion/archivo_kconfig.h"
#include "proteccion/estado_proxy.h"

namespace sendal {
namespace {

TEST(AjustesEscritorio, LaFormaEscritaSeLeeIgualConCualquierValor) {
  // The cases put the format's own separators (; = %) into desktop names, setting names and
  // values, along with empty values, no settings at all and bytes that are not valid UTF-8.
  const AjustesEscritorio casos[] = {
      {"gnome", {}},
      {"gnome", {{"mode", "'manual'"}, {"http.host", "'proxy.example'"}, {"http.port", "3128"}}},
      {"kde", {{"httpProxy", "http://p;x=1%20 8080"}, {"Proxy Config Script", ""}, {"ProxyType", "2"}}},
      {"gnome", {{"autoconfig-url", "'http://wpad/x.pac?a=1;b=%41'"}, {"http.host", "'ñandú.example'"}}},
      {"raro;%=", {{"clave=;%", "=;%=%3B"}}},
      {"kde", {{"Proxy Config Script", "file:///home/jos\xE9/proxy.pac"}, {"httpProxy", "http://\xC3 \xFF\xFE 1"}}},
  };
  for (const auto& caso : casos) {
    const auto texto = escribir_ajustes(caso);
    SCOPED_TRACE(texto);
    EXPECT_EQ(leer_ajustes(texto), caso);
  }
  // Fixes the written form, which a round trip alone would not: in a'b order aside, the value
  // a;b%c becomes a%3Bb%25c, while quotes and dots stay as they are.
  EXPECT_EQ(escribir_ajustes({"gnome", {{"mode", "'manual'"}, {"http.host", "'a;b%c'"}}}),
            "gnome;mode='manual';http.host='a%3Bb%25c'");
}

// The record is JSON text, which has no room for bytes that are not UTF-8: a Latin-1 value of KDE's comes
// back byte for byte only because its text escapes them, while UTF-8 (U+FFFD included) stays as it is.
TEST(AjustesEscritorio, LosBytesQueNoSonUtf8PasanPorElRegistroSinCambiar) {
  const AjustesEscritorio ajustes{"kde", {{"Proxy Config Script", "file:///jos\xE9/\xEF\xBF\xBD.pac"}}};
  const auto texto = escribir_ajustes(ajustes);
  EXPECT_EQ(texto, "kde;Proxy Config Script=file:///jos%E9/\xEF\xBF\xBD.pac");
  // The packed text goes through the JSON record and back before it is unpacked, as it does
  // between a connect and a later restore.
  const auto registro = leer_estado_proxy(escribir_estado_proxy({true, texto, ""}));
  ASSERT_TRUE(registro.has_value());
  EXPECT_EQ(leer_ajustes(registro->servidor), ajustes);
}

TEST(AjustesEscritorio, UnTextoQueNoSalioDeAquiNoSeLee) {
  // Reading accepts only what writing could produce: a desktop name, then complete name=value
  // pairs. %41 is refused because a plain A is never escaped, %2 because it is cut short, and %e9
  // because escapes use capital digits.
  for (const char* texto :
       {"", ";mode=1", "gnome;", "gnome;mode", "gnome;=1", "gnome;mode=%41", "gnome;mode=%2", "gnome;mode=%e9"}) {
    EXPECT_EQ(leer_ajustes(texto), std::nullopt) << texto;
  }
  // A hand-written or older record reads as a desktop name with no settings, which no backend owns.
  EXPECT_EQ(leer_ajustes("10.0.0.1:3128"), (AjustesEscritorio{"10.0.0.1:3128", {}}));
}

constexpr std::string_view GRUPO = "Proxy Settings";
using Valor = std::expected<std::optional<std::string>, std::string>;

// Valor tells three outcomes apart: a value, no such entry (nullopt) and an error for a file that
// can't be handled.
TEST(ArchivoKConfig, ElValorEsElDeLaUltimaEntradaDelGrupoSinLosEspaciosDeAlrededor) {
  struct Caso {
    const char* texto;
    std::optional<std::string> esperado;
  };
  // A group may appear in several sections, and the last entry across them wins, so the fourth
  // case gives 4. An entry with nothing after = is an empty string, not a missing one. Comments,
  // longer names such as ProxyTypes, nested groups and lines before the first header don't count.
  const Caso casos[] = {
      {"[Proxy Settings]\nProxyType=1\n", "1"},
      {"[Proxy Settings]\nProxyType = 1 \r\n", "1"},
      {"[Proxy Settings]\nProxyType=1\nProxyType=2\n", "2"},
      {"[Proxy Settings]\nProxyType=1\n[Otro]\nProxyType=3\n[Proxy Settings]\nProxyType=4\n", "4"},
      {"[Proxy Settings]\nProxyType=\n", ""},
      {"[Proxy Settings]\n# ProxyType=1\nProxyTypes=2\n", std::nullopt},
      {"[Otro]\nProxyType=1\n[Proxy Settings][Anidado]\nProxyType=1\n", std::nullopt},
      {"ProxyType=1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(valor_kconfig(caso.texto, GRUPO, "ProxyType"), Valor(caso.esperado)) << caso.texto;
  }
  EXPECT_EQ(valor_kconfig("[Proxy Settings]\nProxy Config Script=file:///x y.pac\n", GRUPO, "Proxy Config Script"),
            Valor("file:///x y.pac"));
}

// KConfig options Sendal could not write back as they were: nothing of such a file is read or changed.
TEST(ArchivoKConfig, LasEntradasYGruposConOpcionesSeRechazan) {
  struct Caso {
    const char* texto;
    const char* error;
  };
  // The option can sit on the entry, on the group's header or on a header of its own, which locks
  // the whole file. Each place has its own message.
  const Caso casos[] = {
      {"[Proxy Settings]\nProxyType[$i]=1\n", "la entrada ProxyType de kioslaverc esta bloqueada o lleva opciones"},
      {"[Proxy Settings]\nProxyType[$e]=$TIPO\n", "la entrada ProxyType de kioslaverc esta bloqueada o lleva opciones"},
      {"[Proxy Settings][$i]\nProxyType=1\n", "el grupo Proxy Settings de kioslaverc esta bloqueado"},
      {"# bloqueado\n[$i]\n[Proxy Settings]\nProxyType=1\n", "kioslaverc esta bloqueado entero"},
  };
  const CambioAjuste cambio{"ProxyType", "0"};
  for (const auto& caso : casos) {
    EXPECT_EQ(valor_kconfig(caso.texto, GRUPO, "ProxyType"), std::unexpected(std::string(caso.error))) << caso.texto;
    // Reading and changing must give the same error, so a file refused by one is not altered by
    // the other.
    EXPECT_EQ(cambiar_kconfig(caso.texto, GRUPO, {&cambio, 1}), std::unexpected(std::string(caso.error))) << caso.texto;
  }
}

TEST(ArchivoKConfig, CambiarYVolverAPonerLoLeidoDejaElMismoTexto) {
  const char* originales[] = {
      "[General]\nX=1\n\n[Proxy Settings]\nNoProxyFor=localhost\nProxyType = 2 \nhttpProxy=http://Mi.Proxy 3128\n"
      "# comentario\n\n[Otro]\nhttpProxy=no se toca\n",
      "[Proxy Settings]\nProxyType=0\n",
      "[Proxy Settings]\nhttpProxy=a\nProxyType=1\nhttpProxy=b\n",
      "[Proxy Settings][Anidado]\nProxyType=9\n\n[Proxy Settings]\n",
      "[Proxy Settings]\r\nProxyType=1\r\n",
  };
  // socksProxy is in none of the texts, so it is read as nullopt and putting that back has to
  // delete the entry the change added.
  const std::vector<std::string> nombres = {"httpProxy", "socksProxy", "ProxyType"};
  for (const std::string original : originales) {
    SCOPED_TRACE(original);
    std::vector<CambioAjuste> antes;
    // The values are collected before any change; this list is what a restore would have to work
    // from.
    for (const auto& nombre : nombres) antes.push_back({nombre, *valor_kconfig(original, GRUPO, nombre)});
    const std::vector<CambioAjuste> locales = {
        {"httpProxy", "http://127.0.0.1 10809"}, {"socksProxy", "socks://127.0.0.1 10808"}, {"ProxyType", "1"}};

    const auto cambiado = cambiar_kconfig(original, GRUPO, locales);
    ASSERT_TRUE(cambiado.has_value());
    for (const auto& cambio : locales) EXPECT_EQ(valor_kconfig(*cambiado, GRUPO, cambio.nombre), Valor(cambio.valor));
    if (original.find("[Otro]") != std::string::npos) {
      // An entry of the same name in another group must not be touched.
      EXPECT_NE(cambiado->find("[Otro]\nhttpProxy=no se toca\n"), std::string::npos) << *cambiado;
    }

    const auto vuelta = cambiar_kconfig(*cambiado, GRUPO, antes);
    ASSERT_TRUE(vuelta.has_value());
    for (const auto& cambio : antes) EXPECT_EQ(valor_kconfig(*vuelta, GRUPO, cambio.nombre), Valor(cambio.valor));
    // Duplicates are left as one entry, which KConfig reads the same; every other file comes back whole.
    if (original.find("httpProxy=a") == std::string::npos) {
      // In the first text "ProxyType = 2 " is read as 2, yet the line must return with its spaces,
      // so a change may replace only the value itself.
      EXPECT_EQ(*vuelta, original);
    }
  }
}

TEST(ArchivoKConfig, SinElGrupoSeAnadeAlFinalYSinArchivoSeEmpiezaUnoNuevo) {
  const std::vector<CambioAjuste> cambios = {{"ProxyType", "1"}, {"httpProxy", "http://127.0.0.1 10809"}};
  // The text lacks a final line break: it gets one, then a blank line before the new group. The
  // empty text below gets no blank line, and entries follow the order of the list.
  EXPECT_EQ(cambiar_kconfig("[General]\nX=1", GRUPO, cambios),
            "[General]\nX=1\n\n[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 10809\n");
  EXPECT_EQ(cambiar_kconfig("", GRUPO, cambios), "[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 10809\n");
  // Removing an entry from a group that isn't there must not create the group.
  const CambioAjuste quitar{"ProxyType", std::nullopt};
  EXPECT_EQ(cambiar_kconfig("[General]\nX=1\n", GRUPO, {&quitar, 1}), "[General]\nX=1\n");
}

// A group the change added goes again once its entries are unset, and a CRLF file gets CRLF lines: what
// comes back is the text from before, byte for byte.
TEST(ArchivoKConfig, UnGrupoAnadidoSeQuitaAlVaciarseYLasLineasTerminanComoLasDelArchivo) {
  const std::vector<CambioAjuste> poner = {{"httpProxy", "http://127.0.0.1 10809"}, {"ProxyType", "1"}};
  const std::vector<CambioAjuste> quitar = {{"httpProxy", std::nullopt}, {"ProxyType", std::nullopt}};
  struct Caso {
    const char* original;
    const char* puesto;
  };
  const Caso casos[] = {
      {"", "[Proxy Settings]\nhttpProxy=http://127.0.0.1 10809\nProxyType=1\n"},
      {"[General]\nX=1\n", "[General]\nX=1\n\n[Proxy Settings]\nhttpProxy=http://127.0.0.1 10809\nProxyType=1\n"},
      {"[General]\r\nX=1\r\n",
       "[General]\r\nX=1\r\n\r\n[Proxy Settings]\r\nhttpProxy=http://127.0.0.1 10809\r\nProxyType=1\r\n"},
      {"[Proxy Settings]\r\nNoProxyFor=x\r\n",
       "[Proxy Settings]\r\nNoProxyFor=x\r\nhttpProxy=http://127.0.0.1 10809\r\nProxyType=1\r\n"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.original);
    const auto puesto = cambiar_kconfig(caso.original, GRUPO, poner);
    ASSERT_TRUE(puesto.has_value());
    EXPECT_EQ(*puesto, caso.puesto);
    const auto vuelta = cambiar_kconfig(*puesto, GRUPO, quitar);
    ASSERT_TRUE(vuelta.has_value());
    // Asked of the original text, because afterwards a group that was already there and one the
    // change added look alike once empty.
    const bool habia = hay_grupo_kconfig(caso.original, GRUPO);
    // In the last case the group existed, so it stays with its NoProxyFor entry; in the other
    // three it is removed along with the blank line added before it.
    EXPECT_EQ(habia ? *vuelta : quitar_grupo_vacio_kconfig(*vuelta, GRUPO), caso.original);
  }
  // Only a group with nothing left in it goes, whichever section of it is where.
  for (const char* lleno : {"[Proxy Settings]\n# mio\n", "[Proxy Settings]\nA=1\n", "[Proxy Settings]\n\n[Proxy Settings]\nA=1\n"}) {
    EXPECT_EQ(quitar_grupo_vacio_kconfig(lleno, GRUPO), lleno);
  }
  // One of the two blank lines around the group goes with it, so [A] and [B] stay one blank line
  // apart.
  EXPECT_EQ(quitar_grupo_vacio_kconfig("[A]\nx=1\n\n[Proxy Settings]\n\n[B]\ny=2\n", GRUPO), "[A]\nx=1\n\n[B]\ny=2\n");
  // A nested header names a different group, even though it begins with the same text.
  EXPECT_FALSE(hay_grupo_kconfig("[Proxy Settings][Anidado]\nA=1\n", GRUPO));
}

}  // namespace
}  // namespace sendal
