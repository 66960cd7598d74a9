#pragma once

#include <cstdint>
#include <string>

namespace sendal {

// xorshift64 (13, 7, 17): cheap, and the same sequence on every machine and every run.
class GeneradorXorshift {
 public:
  explicit GeneradorXorshift(std::uint64_t semilla) : estado_(semilla) {}

  [[nodiscard]] std::uint64_t siguiente() {
    estado_ ^= estado_ << 13;
    estado_ ^= estado_ >> 7;
    estado_ ^= estado_ << 17;
    return estado_;
  }

 private:
  std::uint64_t estado_;
};

// The bytes of fuzzing iteration `iteracion`: the sample link truncated, overwritten, spliced with a
// dangerous fragment or repeated, or pure noise, by turns. Not necessarily valid UTF-8.
[[nodiscard]] std::string entrada_deformada(std::uint32_t iteracion, GeneradorXorshift& generador);

}  // namespace sendal
