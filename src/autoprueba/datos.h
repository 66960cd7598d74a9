#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sendal {

// The legitimate link the suite starts from, and the pieces of it that the manipulated links replace.
inline constexpr std::string_view USUARIO_DE_MUESTRA = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9";
inline constexpr std::string_view SERVIDOR_DE_MUESTRA = "104.21.112.117";
inline constexpr std::string_view NOMBRE_SERVIDOR_DE_MUESTRA = "www.digicert.com";
inline constexpr std::string_view CLAVE_DE_MUESTRA = "rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw";
inline constexpr std::string_view ENLACE_DE_MUESTRA =
    "vless://3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9@104.21.112.117:443"
    "?encryption=none&flow=xtls-rprx-vision&security=reality&sni=www.digicert.com&fp=chrome"
    "&pbk=rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw&sid=5f0c93d6e2a84c1d&type=tcp#Prueba";

inline constexpr std::uint64_t SEMILLA_FUZZ = 0x5EED1234ABCD0001;

// What the fuzzer inserts: the characters an injection into the core's JSON would need, their
// percent-encoded forms, a path climb, a bidirectional override and a character outside the BMP.
inline constexpr std::array<std::string_view, 12> FRAGMENTOS_PELIGROSOS = {
    std::string_view("\"", 1),
    std::string_view("\\", 1),
    std::string_view("\n", 1),
    std::string_view("\r", 1),
    std::string_view("\0", 1),
    std::string_view("{", 1),
    std::string_view("}", 1),
    std::string_view("%00", 3),
    std::string_view("%22", 3),
    std::string_view("../", 3),
    std::string_view("\xE2\x80\xAE", 3),      // U+202E RIGHT-TO-LEFT OVERRIDE
    std::string_view("\xF0\x9D\x95\x8F", 4),  // U+1D54F MATHEMATICAL DOUBLE-STRUCK CAPITAL X
};

struct EnlaceManipulado {
  std::string_view descripcion;  // printed when the parser lets the link through
  std::string enlace;
};

// The six links the parser must refuse, in the order they are reported.
[[nodiscard]] std::vector<EnlaceManipulado> enlaces_manipulados();

// The eight extreme inputs: empty, truncated, gigantic and control-laden.
[[nodiscard]] std::vector<std::string> entradas_extremas();

}  // namespace sendal
