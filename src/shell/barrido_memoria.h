#pragma once

namespace sendal::shell {

// Quirk (WebKitGTK 2.50.6): WebKit's allocator gives freed memory back to the system from a thread of its
// own, which runs every 100 ms while memory freed in the last 300 ms waits and sleeps only once a round
// finds nothing. The page asks for the state every second and each poll frees a little in both processes,
// so each scavenger never sleeps, and its rounds are a good part of the idle window's CPU (the figures:
// docs/performance.md, "The scavengers' tick"). The period is a variable the allocator exports and reads
// on every round; one round every three seconds gives the same memory back within three seconds and
// wakes each process once for every three polls. The program calls this for itself and the page's process through the module
// WebKit loads into it (extension_pagina.cpp). Does nothing where the allocator has no such variable. It
// can go once the scavenger no longer wakes several times a second in an idle window (per-thread
// wakeups, as that section measures them).
void espaciar_barrido_memoria();

}  // namespace sendal::shell
