#pragma once

#include "config/nodo.h"

namespace sendal::prueba {

// The complete Reality node over TCP: the full link of the parser's tests gives
// it, and the core configuration fixtures are written from it.
inline Nodo nodo_muestra() {
  return Nodo{.uuid = "3f9e61d2-c4b8-4a07-9e15-d06c28a7b4e9",
              .host = "104.21.112.117",
              .port = 443,
              .sni = "www.digicert.com",
              .public_key = "rT7kz0Qm3YwV9eHs2LpN_a8Gd5uJcXq1Fb6Ei4Ko-Zw",
              .short_id = "5f0c93d6e2a84c1d",
              .fingerprint = "chrome",
              .flow = "xtls-rprx-vision",
              .transport = "tcp",
              .grpc_service = "",
              .label = "Prueba"};
}

}  // namespace sendal::prueba
