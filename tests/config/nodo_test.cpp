#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "config/nodo.h"

namespace sendal {
namespace {

// Usual nodes keep their texts inside the record; one with a long label goes to the heap.
const std::string ETIQUETA_LARGA(300, 'e');

CamposNodo campos_con_etiqueta(std::string_view etiqueta) {
  return {.uuid = "u",
          .host = "",
          .port = 7,
          .sni = "sn",
          .public_key = "k",
          .short_id = "",
          .fingerprint = "f",
          .flow = "",
          .transport = "tcp",
          .grpc_service = "",
          .label = etiqueta};
}

// The texts share one block, so a fault in where each one ends shows as a text that borrows its
// neighbour's bytes; a copy or a move that keeps pointing at the block it came from shows once that
// block is gone.
TEST(Nodo, CadaTextoConservaSusLimitesEnCopiasYMovimientos) {
  for (const std::string_view etiqueta : {std::string_view("etiqueta"), std::string_view(ETIQUETA_LARGA)}) {
    std::optional<Nodo> original(std::in_place, campos_con_etiqueta(etiqueta));
    const Nodo copia = *original;
    Nodo movido(std::move(*original));
    EXPECT_EQ(*original, Nodo()) << "a node moved from is empty";
    original.reset();
    Nodo asignado;
    asignado = std::move(movido);
    EXPECT_EQ(movido, Nodo());

    const Nodo* const nodos[] = {&copia, &asignado};
    for (const Nodo* nodo : nodos) {
      EXPECT_EQ(nodo->uuid(), "u");
      EXPECT_EQ(nodo->host(), "");
      EXPECT_EQ(nodo->port(), 7);
      EXPECT_EQ(nodo->sni(), "sn");
      EXPECT_EQ(nodo->public_key(), "k");
      EXPECT_EQ(nodo->short_id(), "");
      EXPECT_EQ(nodo->fingerprint(), "f");
      EXPECT_EQ(nodo->flow(), "");
      EXPECT_EQ(nodo->transport(), "tcp");
      EXPECT_EQ(nodo->grpc_service(), "");
      EXPECT_EQ(nodo->label(), etiqueta);
      EXPECT_EQ(Nodo(nodo->campos()), *nodo);
    }
  }
}

TEST(Nodo, LosMismosBytesRepartidosDeOtraFormaNoSonElMismoNodo) {
  EXPECT_NE(Nodo({.uuid = "ab", .host = "c"}), Nodo({.uuid = "a", .host = "bc"}));
  EXPECT_NE(Nodo({.label = "x"}), Nodo({.grpc_service = "x"}));
  EXPECT_NE(Nodo({.port = 1}), Nodo({.port = 2}));
  EXPECT_NE(Nodo({.label = ETIQUETA_LARGA}), Nodo({.label = ETIQUETA_LARGA + "x"}));
  EXPECT_EQ(Nodo({.uuid = "a", .host = "bc"}), Nodo({.uuid = "a", .host = "bc"}));
  EXPECT_EQ(Nodo({.label = ETIQUETA_LARGA}), Nodo({.label = ETIQUETA_LARGA}));
}

}  // namespace
}  // namespace sendal
