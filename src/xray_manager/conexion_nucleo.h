#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "comun/cerrojo.h"
#include "comun/proceso.h"
#include "config/nodo.h"

namespace sendal {

// A traffic reading kept for the next rate: when it was taken, on the monotonic clock, and the core's
// cumulative counters then.
struct MuestraTrafico {
  std::chrono::steady_clock::time_point instante{};
  std::uint64_t subida = 0;
  std::uint64_t bajada = 0;

  friend bool operator==(const MuestraTrafico&, const MuestraTrafico&) = default;
};

// The records of the current connection, each behind its own lock. Where two are held together,
// muestra_anterior is always taken before nodo_actual.
struct ConexionNucleo {
  Cerrojo<std::optional<ProcesoHijo>> proceso_nucleo;
  Cerrojo<std::optional<Nodo>> nodo_actual;
  Cerrojo<std::optional<std::chrono::system_clock::time_point>> inicio_conexion;
  Cerrojo<std::optional<MuestraTrafico>> muestra_anterior;
};

// Empties one record; a broken lock is skipped, its value left as the last holder left it.
template <class T>
void vaciar(Cerrojo<std::optional<T>>& registro) {
  auto guarda = registro.bloquear();
  if (!guarda.roto()) guarda->reset();
}

// What a disconnect empties, in this order: nodo_actual, inicio_conexion, muestra_anterior.
inline void vaciar_registros(ConexionNucleo& conexion) {
  vaciar(conexion.nodo_actual);
  vaciar(conexion.inicio_conexion);
  vaciar(conexion.muestra_anterior);
}

}  // namespace sendal
