#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Signing for tests and benchmarks only: the program itself never holds a private key.
namespace sendal::prueba {

enum class Esquema { Pkcs1Sha256, Pkcs1Sha1, PssSha256 };

std::string base64(const std::vector<unsigned char>& bytes);

class Firmante {
 public:
  // Reads a PEM private key; aborts the test program if it cannot.
  static Firmante desde_archivo(const std::filesystem::path& pem);
  // A fresh RSA key of the given size.
  static Firmante generar(int bits);

  [[nodiscard]] std::vector<unsigned char> firmar(std::string_view documento, Esquema esquema = Esquema::Pkcs1Sha256) const;
  [[nodiscard]] std::string firmar_base64(std::string_view documento) const { return base64(firmar(documento)); }
  // The DER SubjectPublicKeyInfo, and its base64 as the program takes it.
  [[nodiscard]] std::vector<unsigned char> clave_publica_der() const;
  [[nodiscard]] std::string clave_publica_base64() const { return base64(clave_publica_der()); }

 private:
  struct Liberar {
    void operator()(void* clave) const;
  };
  explicit Firmante(void* clave) : clave_(clave) {}
  std::unique_ptr<void, Liberar> clave_;  // EVP_PKEY*
};

}  // namespace sendal::prueba
