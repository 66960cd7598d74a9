#include <gtest/gtest.h>

#include <optional>

#include "config/nodo.h"

namespace sendal {
namespace {

// The texts share one block, so a fault in where each one ends shows as a text that borrows its
// neighbour's bytes.
TEST(Nodo, CadaTextoConservaSusLimites) {
  const CamposNodo campos{.uuid = "u",
                          .host = "",
                          .port = 7,
                          .sni = "sn",
                          .public_key = "k",
                          .short_id = "",
                          .fingerprint = "f",
                          .flow = "",
                          .transport = "tcp",
                          .grpc_service = "",
                          .label = "etiqueta"};
  std::optional<Nodo> original(std::in_place, campos);
  const Nodo copia = *original;
  original.reset();

  EXPECT_EQ(copia.uuid(), "u");
  EXPECT_EQ(copia.host(), "");
  EXPECT_EQ(copia.port(), 7);
  EXPECT_EQ(copia.sni(), "sn");
  EXPECT_EQ(copia.public_key(), "k");
  EXPECT_EQ(copia.short_id(), "");
  EXPECT_EQ(copia.fingerprint(), "f");
  EXPECT_EQ(copia.flow(), "");
  EXPECT_EQ(copia.transport(), "tcp");
  EXPECT_EQ(copia.grpc_service(), "");
  EXPECT_EQ(copia.label(), "etiqueta");
  EXPECT_EQ(Nodo(copia.campos()), copia);
}

TEST(Nodo, LosMismosBytesRepartidosDeOtraFormaNoSonElMismoNodo) {
  EXPECT_NE(Nodo({.uuid = "ab", .host = "c"}), Nodo({.uuid = "a", .host = "bc"}));
  EXPECT_NE(Nodo({.label = "x"}), Nodo({.grpc_service = "x"}));
  EXPECT_NE(Nodo({.port = 1}), Nodo({.port = 2}));
  EXPECT_EQ(Nodo({.uuid = "a", .host = "bc"}), Nodo({.uuid = "a", .host = "bc"}));
}

}  // namespace
}  // namespace sendal
