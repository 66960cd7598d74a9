#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// How a whole JSON value is written, one way per shape. Both replace invalid UTF-8 inside a value with
// U+FFFD instead of throwing: a record made by hand could hold some. The third shape, the catalog answer,
// is written by its own streaming writer (catalog/escritor_catalogo.h): tens of megabytes as a tree would
// hold the catalog in memory twice over.
namespace sendal {

enum class Sangria : std::uint8_t { Compacta, DosEspacios };

// A free-form tree, each object's members in ascending byte order of their keys, which is how
// nlohmann::json keeps them: documents without a fixed shape, read and compared in that order (the core
// configuration, the privacy disclosure, a lone value). Indented for a file a person may open.
[[nodiscard]] std::string escribir_arbol(const nlohmann::json& arbol, Sangria sangria = Sangria::Compacta);

// A record of fixed shape, members in the order of its fields, which nlohmann::ordered_json keeps: what
// the page and the saved files read by name (Nodo, Estado, the saved proxy settings).
[[nodiscard]] std::string escribir_registro(const nlohmann::ordered_json& registro);

}  // namespace sendal
