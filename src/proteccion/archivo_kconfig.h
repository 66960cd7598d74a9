#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "proteccion/proxy_escritorio.h"

// KDE's configuration files (KConfig's INI dialect), read and changed as text: everything but the
// entries changed stays byte for byte as it was, comments, other groups and unknown keys included.
// Values stay in KConfig's own escaped form; nothing here decodes them.
namespace sendal {

// The value of `clave` in `grupo` as KConfig reads it: the last entry wins, the spaces round the value are
// not part of it. Nothing when no entry has it. An entry or group with KConfig options (locked with
// [$i], expanded with [$e], localised) is refused with a sentence saying which: Sendal cannot write it
// back as it was.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> valor_kconfig(std::string_view texto,
                                                                                   std::string_view grupo,
                                                                                   std::string_view clave);

// Applies the changes to `grupo`: an entry that exists gets its new value in place, with the spacing of
// its line kept; a missing one is added at the end of the group (the group at the end of the file, when
// it has none), its line ended as the file's first line is (CRLF or LF); an unset one is removed. Putting
// back the values read before a change therefore gives back the same text, but for a group the change
// added, which stays (quitar_grupo_vacio_kconfig takes it away). Refused as valor_kconfig refuses.
[[nodiscard]] std::expected<std::string, std::string> cambiar_kconfig(std::string_view texto, std::string_view grupo,
                                                                      std::span<const CambioAjuste> cambios);

// Whether the text has a section of `grupo`.
[[nodiscard]] bool hay_grupo_kconfig(std::string_view texto, std::string_view grupo);

// The text without `grupo` when its sections hold nothing but blank lines, as cambiar_kconfig leaves a
// group it added once its entries are unset again; otherwise the text as it is.
[[nodiscard]] std::string quitar_grupo_vacio_kconfig(std::string_view texto, std::string_view grupo);

}  // namespace sendal
