#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/objeto_g.h"
#include "shell/proxy_accesibilidad.h"

// The WebKitGTK quirks this shell works around, each in one place, with when it can go.
namespace sendal::shell {

// Quirk (WebKitGTK 2.50): a script message reply reaches the page through a hash map, so the members of a
// JSON object arrive in an arbitrary order, while the page relies on the order the backend wrote (the
// fixed-shape records, the privacy disclosure). So the answer travels as its JSON text, and window.puente
// parses it on arrival, as data (see puente.js). It can go once a reply built with jsc_value_new_from_json
// keeps member order in the page (the end-to-end test on info_privacidad's member order shows it); then
// return that value here and drop the parsing in puente.js.
[[nodiscard]] JSCValue* respuesta_para_la_pagina(JSCContext* contexto, std::string_view json);

// Quirk (WebKitGTK 2.50.6): while the page polls, its own process collects the page's script heap every
// few seconds, but after the first minutes only its young generation (JSC_logGC=1); what a poll leaves in
// the older one stays, and the process grows, outside glibc's heaps and mostly outside the script heap
// itself. In the program's own process, the script context WebKit puts the page's messages and their
// replies in was collected once, minutes after the start, and then not again for as long as it was
// watched, so every message stayed allocated there; collecting whole, it is collected every few minutes.
// Whole collections keep both processes flat at no cost that shows (the figures: docs/performance.md, "A
// window left open"). JavaScriptCore takes that option only from its process's environment, which the
// page's process inherits; a value already set is kept. Call it first, before any other thread starts
// (setenv is not safe beside another thread's getenv), and so before the program's own script engine
// starts. It can go once the soak row of bench/run shows both processes' growth within their targets
// without it.
void recoger_monton_entero();

// Quirk (WebKitGTK 2.50.6): JavaScriptCore marks its heap with a helper thread for each core beside its
// own, up to seven, and wakes each of them many times in every collection. The page's heap is small and
// collected whole every few seconds while the page polls, so on a machine of many cores those helpers were
// most of the idle window's wakeups, and one thread marks so small a heap faster than eight do
// (docs/performance.md, "The collector's helpers"). JavaScriptCore reads the number of markers only from
// its process's environment; call this where recoger_monton_entero is called, for the same reason. It can
// go once the page's process, idle on a machine of many cores, no longer wakes HeapHelper threads several
// times a second with this call taken out (per-thread wakeups, as that section measures them); the
// end-to-end test prueba_recogida_pagina.py checks that no such thread runs.
void marcar_con_un_hilo();

// Quirk (WebKitGTK 2.50.6): WebKit watches memory on two timers that cost an idle window more than they can
// give it. The program's process reads /proc/meminfo and the cgroup's memory files every 5 s, one byte
// per system call, to tell the page's process to drop caches when the whole system runs short; the page's
// process reads the whole of its /proc/self/smaps every 30 s to hold itself to a limit of a large share
// of the machine's memory. Together they are a share of the idle window's CPU that shows
// (docs/performance.md, "What one poll costs, and where"), for one small page whose memory stays flat far
// below that limit and which has few caches to drop. WebKit's one variable for it switches both
// off, from the environment, which the page's process inherits (a value already set is kept); call it
// where recoger_monton_entero is called, for the same reason. It can go once both read their files in a
// few calls a round (strace of the program's `PressureMonitor` thread and of the page's main thread with
// this call taken out).
void apagar_vigilancia_memoria();

// Quirk (WebKitGTK 2.50): a custom-scheme response whose headers are set refuses its style sheet in strict
// mode unless the headers carry Content-Type, whatever webkit_uri_scheme_response_set_content_type says; and
// that call wants a bare MIME type (with "; charset=utf-8" the style sheet is refused too). So the bare type
// goes to WebKit and the full value into the headers. It can go once a response with only the bare type set
// through WebKit has its style sheet applied (the end-to-end test on the page's style sheet shows it).
void fijar_tipo_contenido(WebKitURISchemeResponse* respuesta, SoupMessageHeaders* cabeceras, const char* tipo);

// Quirk (WebKitGTK 2.50): the D-Bus proxy that WebKit puts between the sandboxed page and the accessibility
// bus names the registry's signals where their sender's bus name belongs
// (--broadcast=org.a11y.atspi.Registry.EventListenerRegistered=@/org/a11y/atspi/registry), so the signals
// never pass. The page's process asks which events screen readers listen for once, when it starts, and
// sends only those: a screen reader started after it hears no focus change and no live region of the page.
// So the page gets a proxy of ours with WebKit's rules and the sender named right: its directory goes into
// the sandbox, its address to each page process through WEBKIT_A11Y_BUS_ADDRESS, which WebKit reads as it
// starts one. Nothing is done where no screen reader can reach the page (the toolkit's accessibility bridge
// off, no accessibility bus); the error says why the proxy could not start. The answer must outlive the
// context. It can go once WebKit's own proxy lets those signals through: the end-to-end test of a screen
// reader started after the program (prueba_lector_tardio.py) shows it with this call taken out.
[[nodiscard]] std::expected<std::optional<ProxyAccesibilidad>, std::string> abrir_bus_accesibilidad_a_la_pagina(
    WebKitWebContext* contexto, std::string_view identificador);

// Quirk (WebKitGTK 2.50.6): without compositing, every frame of a CSS animation costs a rendering update at
// the display's rate, a repaint of the animated boxes and all beneath them and a copy to the window, however
// little moves; and a view whose window is covered or not active goes on painting (only a hidden one stops).
// The connected disc's decoration was most of a connected window's CPU (docs/performance.md, "The connected
// window"). So the view turns on Web Animations' frameRate (WebAnimationsCustomFrameRate, in ajustes_vista.cpp),
// with which the page steps that decoration on a coarser grid common to its animations, and the page stands it
// still while the window is not the active one (ui/disco.js). The end-to-end test prueba_disco.py reads the
// frame rate of the disc's animations and whether Web Animations have the property. The setting can go once
// WebKit has the feature on by default; the grid, once the connected window's active row of bench/run meets
// its target with the disc at the display's rate.

// One more quirk (WebKitGTK 2.50.6) lives apart, since the page's process loads it too: WebKit's allocator
// wakes several times a second while the page polls (espaciar_barrido_memoria in barrido_memoria.h).

// Two quirks of WebKitGTK 2.50's accessibility tree are worked around in the page itself (ui/); the end-to-end
// test that reads the window through AT-SPI (prueba_lector_pantalla.py) shows, with the workaround undone,
// when each can go:
// - the text of a generic span whose parent is a flex or grid box is left out of the tree, so text that a
//   reader must hear sits in a paragraph, or in a box that is not a flex or grid container;
// - a live region's text changed in place sends no event, only an element inserted into the region does, so
//   each change replaces the region's paragraph whole (anunciar in main.js).
//
// What the screen reader Debian 12 ships, Orca 43.1, makes of WebKitGTK 2.50 is worked around in the page too;
// the end-to-end tests with the real Orca (prueba_orca.py, prueba_orca_conectado.py) show, with the workaround
// undone, when each can go:
// - WebKitGTK sends no event when a name or a description changes, and Orca keeps what it first read of an
//   element, so a main button that says "Cortar túnel" was still named by its old words, even after Tab away
//   and back: an element whose name or description changes is put back as a new one, which keeps the focus
//   (renovar in main.js; the connect and disconnect case);
// - Orca's WebKitGTK script presents no live region at all, only the focus: a result (the catalog's state,
//   the link check) is the description of the control that asked for it, put back with it, and an error is
//   an alert that takes the focus (anunciar and avisar in main.js; the catalog, link and connect cases);
// - Orca reads an alert that takes the focus by its name only, not by the paragraph it holds, so the alert is
//   named by its text (aria-labelledby; the failed connect case);
// - Orca presents a tab that becomes selected as where the focus is, after a focus moved in the same task, so
//   that it ends on the tab while the focus is elsewhere: the focus moves in a task of its own once the panel
//   is selected (irA in main.js; the "Usar este nodo" case);
// - WebKitGTK gives a reader the text in the capitals of text-transform, which Orca speaks as capitals: the
//   main button is named by its words in their own case (aria-label; every case that says the button).

}  // namespace sendal::shell
