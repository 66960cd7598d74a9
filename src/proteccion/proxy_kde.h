#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "proteccion/proxy_sistema.h"

namespace sendal {

// Tells running KDE applications that kioslaverc changed: the D-Bus signal KIO listens to. Without a
// session bus nothing is sent, and applications read the file when they next start.
void avisar_a_kio();

// The proxy settings of KDE Plasma (5 and 6): the group "Proxy Settings" of `kioslaverc`, written through
// a temporary file and renamed, every other group and entry kept; `avisar` runs after each write. Setting
// names are the file's keys (ProxyType, httpProxy...), values its text ("1", "http://127.0.0.1 10809").
[[nodiscard]] std::unique_ptr<ProxySistema> proxy_kde(std::filesystem::path kioslaverc,
                                                     std::function<void()> avisar = avisar_a_kio);

}  // namespace sendal
