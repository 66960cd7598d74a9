/*
 * Checks when a lock counts as broken: an exception that starts while the guard is held marks it,
 * with the value still reachable, and one already under way when the guard is taken does not.
 */
#include "comun/cerrojo.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace sendal {
namespace {

TEST(Cerrojo, UnTitularQueTerminaConExcepcionLoDejaRoto) {
  Cerrojo<std::optional<int>> cerrojo;
  EXPECT_FALSE(cerrojo.bloquear().roto());
  try {
    auto guarda = cerrojo.bloquear();
    *guarda = 7;
    throw std::runtime_error("el titular termina a medias");
  } catch (const std::runtime_error&) {
  }
  auto guarda = cerrojo.bloquear();
  EXPECT_TRUE(guarda.roto());
  EXPECT_EQ(*guarda, 7) << "the value stays usable for the fields that use a broken lock anyway";
}

TEST(Cerrojo, UnaExcepcionYaEnCursoAlTomarloNoLoRompe) {
  Cerrojo<int> cerrojo;
  struct AlDestruir {
    Cerrojo<int>& cerrojo;
    // Runs during unwinding, so the guard is both taken and released with the exception in flight.
    ~AlDestruir() { (void)cerrojo.bloquear(); }
  };
  try {
    AlDestruir al_destruir{cerrojo};
    throw std::runtime_error("otra cosa");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(cerrojo.bloquear().roto());
}

}  // namespace
}  // namespace sendal
