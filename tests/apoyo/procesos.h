#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace sendal::prueba {

// True while the pid names a process, zombies included.
inline bool existe_proceso(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Our living children whose program is the core.
inline int nucleos_hijos() {
  int cuenta = 0;
  for (const auto& entrada : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entrada.path() / "stat");
    std::string pid, nombre, estado;
    pid_t padre = 0;
    if (stat >> pid >> nombre >> estado >> padre && padre == ::getpid() && nombre == "(xray)" && estado != "Z") ++cuenta;
  }
  return cuenta;
}

}  // namespace sendal::prueba
