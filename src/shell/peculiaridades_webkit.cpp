#include "shell/peculiaridades_webkit.h"

namespace sendal::shell {

JSCValue* respuesta_para_la_pagina(JSCContext* contexto, const std::string& json) {
  return jsc_value_new_string(contexto, json.c_str());
}

}  // namespace sendal::shell
