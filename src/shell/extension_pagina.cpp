// The module WebKit loads into each page process. It only spaces out the allocator's scavenger there, as
// the program does in its own process; it neither sees nor changes the page.

#include "shell/barrido_memoria.h"

// WebKit finds the entry point by its name and passes its extension object, which is not needed here, so
// no WebKit header is either.
extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(void* /*extension*/) {
  sendal::shell::espaciar_barrido_memoria();
}
