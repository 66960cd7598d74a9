// A child program for the process tests. One subcommand per behaviour:
//   salir <n>        exits with status n
//   esperar          sleeps until killed
//   escribir <n>     writes n bytes to standard output and n to standard error, interleaved
//   descriptores     prints the numbers of its open descriptors, space-separated
//   senales          prints its blocked and ignored signal masks (the SigBlk and SigIgn lines of status)

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int escribir(std::size_t total) {
  const std::string bloque(4096, 'x');
  for (std::size_t escrito = 0; escrito < total; escrito += bloque.size()) {
    const auto largo = std::min(bloque.size(), total - escrito);
    std::cout.write(bloque.data(), static_cast<std::streamsize>(largo)) << std::flush;
    std::cerr.write(bloque.data(), static_cast<std::streamsize>(largo)) << std::flush;
  }
  return 0;
}

int descriptores() {
  DIR* directorio = ::opendir("/proc/self/fd");
  std::string lista;
  while (const dirent* entrada = ::readdir(directorio)) {
    const std::string nombre = entrada->d_name;
    if (nombre == "." || nombre == ".." || std::stoi(nombre) == ::dirfd(directorio)) continue;
    lista += (lista.empty() ? "" : " ") + nombre;
  }
  ::closedir(directorio);
  std::cout << lista << '\n';
  return 0;
}

int senales() {
  std::ifstream estado("/proc/self/status");
  for (std::string linea; std::getline(estado, linea);) {
    if (linea.starts_with("SigBlk:") || linea.starts_with("SigIgn:")) std::cout << linea << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view orden = argc > 1 ? argv[1] : "";
  if (orden == "salir" && argc > 2) return std::atoi(argv[2]);
  if (orden == "escribir" && argc > 2) return escribir(std::strtoull(argv[2], nullptr, 10));
  if (orden == "descriptores") return descriptores();
  if (orden == "senales") return senales();
  if (orden == "esperar") {
    while (true) ::pause();
  }
  std::cerr << "orden desconocida\n";
  return 2;
}
