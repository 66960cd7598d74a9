/*
 * Decides whether hardware acceleration is worth using by asking each EGL device for the name of
 * its OpenGL ES renderer. For every device a display is opened, a context without a surface is
 * made current, the name is copied and everything is closed again. The policy then looks only at
 * the collected names. A step that fails drops that device or leaves the list empty, and an empty
 * list means no acceleration.
 */
#include "shell/aceleracion.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace sendal::shell {
namespace {

// Mesa's software renderers name themselves so in GL_RENDERER ("llvmpipe (LLVM 15.0.6, 256 bits)").
constexpr std::array<std::string_view, 2> RENDERIZADORES_POR_SOFTWARE = {"llvmpipe", "softpipe"};

// Searches inside the name because the version and other details follow it.
bool por_software(std::string_view renderizador) {
  return std::ranges::any_of(RENDERIZADORES_POR_SOFTWARE, [renderizador](std::string_view software) {
    return renderizador.find(software) != std::string_view::npos;
  });
}

// Compares whole words of a space-separated list. A plain search would find "EGL_EXT_platform"
// inside "EGL_EXT_platform_device". A null list, which EGL returns when a query fails, has no
// extensions.
bool tiene_extension(const char* lista, std::string_view extension) {
  if (lista == nullptr) return false;
  std::string_view resto = lista;
  while (!resto.empty()) {
    const auto fin = resto.find(' ');
    if (resto.substr(0, fin) == extension) return true;
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return false;
}

template <class Funcion>
Funcion funcion_egl(const char* nombre) {
  return reinterpret_cast<Funcion>(eglGetProcAddress(nombre));
}

// Needs an initialised display and leaves no context of its own current. Nothing is returned when
// any step is refused.
std::optional<std::string> renderizador_en(EGLDisplay pantalla) {
  // Any kind of surface will do (the default asks for a window): the context draws on none.
  const EGLint pedida[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig configuracion = nullptr;
  EGLint configuraciones = 0;
  // eglChooseConfig can succeed with no match, so the count is checked as well.
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE ||
      eglChooseConfig(pantalla, pedida, &configuracion, 1, &configuraciones) != EGL_TRUE || configuraciones < 1) {
    return std::nullopt;
  }
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLContext contexto = eglCreateContext(pantalla, configuracion, EGL_NO_CONTEXT, version);
  if (contexto == EGL_NO_CONTEXT) return std::nullopt;
  std::optional<std::string> renderizador;
  const auto obtener_texto = funcion_egl<PFNGLGETSTRINGPROC>("glGetString");
  // Making a context current without surfaces depends on the driver; where it is refused, the
  // device simply yields no name.
  if (obtener_texto != nullptr && eglMakeCurrent(pantalla, EGL_NO_SURFACE, EGL_NO_SURFACE, contexto) == EGL_TRUE) {
    if (const GLubyte* texto = obtener_texto(GL_RENDERER); texto != nullptr) {
      // Copied while the context is alive, as the text belongs to the driver.
      renderizador = reinterpret_cast<const char*>(texto);
    }
    // Released first, because EGL postpones the destruction of a context that is still current.
    eglMakeCurrent(pantalla, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(pantalla, contexto);
  return renderizador;
}

std::optional<std::string> renderizador_del_dispositivo(EGLDeviceEXT dispositivo) {
  const EGLDisplay pantalla = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, dispositivo, nullptr);
  // Only a display that was initialised reaches eglTerminate below.
  if (pantalla == EGL_NO_DISPLAY || eglInitialize(pantalla, nullptr, nullptr) != EGL_TRUE) return std::nullopt;
  auto renderizador = renderizador_en(pantalla);
  eglTerminate(pantalla);
  return renderizador;
}

}  // namespace

// One renderer outside the software list is enough: {"llvmpipe (...)", "Mesa Intel(R) ..."} gives
// Siempre, {"llvmpipe (...)"} alone gives Nunca, and so does an empty list.
PoliticaAceleracion politica_aceleracion(std::span<const std::string> renderizadores) {
  const bool con_gpu = std::ranges::any_of(renderizadores, [](const std::string& r) { return !por_software(r); });
  return con_gpu ? PoliticaAceleracion::Siempre : PoliticaAceleracion::Nunca;
}

std::vector<std::string> renderizadores_gl(Dispositivos dispositivos) {
  // Without a display the query returns the client extensions, the ones that tell whether devices
  // can be listed at all.
  const char* cliente = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const auto consultar = funcion_egl<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
  const auto describir = funcion_egl<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  EGLint cuantos = 0;
  // The order matters: the extensions and both pointers are checked before the first call through
  // `consultar`, which with no array only reports how many devices there are.
  if (!tiene_extension(cliente, "EGL_EXT_device_enumeration") || !tiene_extension(cliente, "EGL_EXT_platform_device") ||
      consultar == nullptr || describir == nullptr || consultar(0, nullptr, &cuantos) != EGL_TRUE || cuantos < 1) {
    return {};
  }
  std::vector<EGLDeviceEXT> lista(static_cast<std::size_t>(cuantos));
  if (consultar(cuantos, lista.data(), &cuantos) != EGL_TRUE) return {};
  // The second call stores how many entries it really filled; fewer than first announced must not
  // leave null devices in the list.
  lista.resize(static_cast<std::size_t>(cuantos));

  std::vector<std::string> renderizadores;
  for (const EGLDeviceEXT dispositivo : lista) {
    // Software devices are skipped by their extension before a display is opened on them. One that
    // does not declare itself is still caught by name in politica_aceleracion.
    if (dispositivos == Dispositivos::Graficos &&
        tiene_extension(describir(dispositivo, EGL_EXTENSIONS), "EGL_MESA_device_software")) {
      continue;
    }
    if (auto renderizador = renderizador_del_dispositivo(dispositivo)) {
      renderizadores.push_back(std::move(*renderizador));
    }
  }
  // Frees the state EGL keeps for this thread, including the API bound in renderizador_en.
  eglReleaseThread();
  return renderizadores;
}

PoliticaAceleracion politica_de_la_maquina() {
  return politica_aceleracion(renderizadores_gl(Dispositivos::Graficos));
}

}  // namespace sendal::shell
