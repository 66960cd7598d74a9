#include "comun/rellenar.h"

#include <gtest/gtest.h>

#include "comun/error_sistema.h"

namespace sendal {
namespace {

TEST(Rellenar, CadaHuecoTomaElSiguienteValor) {
  EXPECT_EQ(rellenar("nos ofrecen la version {} cuando ya teniamos la {}", {"6", "7"}),
            "nos ofrecen la version 6 cuando ya teniamos la 7");
  EXPECT_EQ(rellenar("{}{}", {"a", "{}"}), "a{}");
  EXPECT_EQ(rellenar("sin valor {}", {}), "sin valor {}");
  EXPECT_EQ(rellenar("{ }{}", {"x"}), "{ }x");
}

TEST(ErrorSistema, DescripcionYNumero) {
  EXPECT_EQ(texto_error_sistema(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(texto_error_sistema(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace sendal
