/*
 * Checks which argument lists ask for the self-test: the exact text --autoprueba counts at any
 * place after the program name, whatever stands around it.
 */
#include "lib/modo.h"

#include <gtest/gtest.h>

#include <vector>

namespace sendal {
namespace {

struct Caso {
  std::vector<const char*> argumentos;
  bool autoprueba;
};

TEST(ArgumentosDelPrograma, SoloElArgumentoExactoPideLaAutoprueba) {
  const Caso casos[] = {
      {{"sendal"}, false},
      {{"sendal", "--autoprueba"}, true},
      {{"sendal", "otro", "x", "--autoprueba"}, true},
      {{"sendal", "--autoprueba", "--lo-que-sea"}, true},
      {{"sendal", "--AUTOPRUEBA"}, false},
      {{"sendal", "-autoprueba"}, false},
      {{"sendal", "--autoprueba=1"}, false},
      {{"sendal", "--autoprueba "}, false},
      {{"sendal", "\xff--autoprueba"}, false},
      // The program name itself is never an option.
      {{"--autoprueba"}, false},
      {{}, false},
  };
  for (const auto& caso : casos) {
    // The failure message shows the second argument, so lists with fewer than two, including the
    // empty one, need the fixed text.
    EXPECT_EQ(pide_autoprueba(caso.argumentos), caso.autoprueba)
        << (caso.argumentos.size() > 1 ? caso.argumentos[1] : "(sin argumentos)");
  }
}

}  // namespace
}  // namespace sendal
