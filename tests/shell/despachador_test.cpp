/*
 * Runs commands through a real Despachador: each test registers lambdas, moves the registry into
 * the dispatcher, sends calls and compares the answers, in order, with the expected texts. Answers
 * arrive on the lanes' threads and are gathered in Anotaciones, whose lock also makes the thread
 * ids written before an answer readable by the test. Puerta holds a command in mid-run, which
 * fixes what is running and what is still queued. Testigo, captured in a responder, counts calls
 * dropped unanswered. Whatever is captured by reference is declared before the dispatcher, so it
 * outlives the lanes.
 */
#include "shell/despachador.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sendal::shell {
namespace {

using namespace std::chrono_literals;

// Written from the lanes' threads, read by the test.
class Anotaciones {
 public:
  void anotar(std::string linea) {
    {
      std::lock_guard bloqueo(mutex_);
      lineas_.push_back(std::move(linea));
    }
    cambio_.notify_all();
  }

  // The lines once there are at least `cuantas`, or whatever there is after ten seconds.
  std::vector<std::string> esperar(std::size_t cuantas) {
    // Lines noted before the call count too, since the predicate is tested before sleeping. On
    // timeout the short list is returned, so the caller's comparison fails and shows it instead of
    // hanging.
    std::unique_lock bloqueo(mutex_);
    cambio_.wait_for(bloqueo, 10s, [&] { return lineas_.size() >= cuantas; });
    return lineas_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cambio_;
  std::vector<std::string> lineas_;
};

// A gate that commands wait at until the test opens it.
class Puerta {
 public:
  void abrir() {
    {
      std::lock_guard bloqueo(mutex_);
      abierta_ = true;
    }
    cambio_.notify_all();
  }
  void esperar() {
    std::unique_lock bloqueo(mutex_);
    // The flag stays true once set, so a command that arrives after abrir() passes straight
    // through. There is no timeout: a gate that nobody opens holds its command for good.
    cambio_.wait(bloqueo, [&] { return abierta_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cambio_;
  bool abierta_ = false;
};

std::string como_texto(const RespuestaComando& respuesta) {
  return respuesta ? *respuesta : "error: " + respuesta.error();
}

// The responder keeps a reference, so `anotaciones` must outlive the calls sent with it.
Despachador::Responder anotar_en(Anotaciones& anotaciones) {
  return [&anotaciones](RespuestaComando respuesta) { anotaciones.anotar(como_texto(respuesta)); };
}

TEST(Despachador, UnaRafagaMixtaSeContestaEnOrdenDeEntregaConElCarrilPropioAparte) {
  Anotaciones respuestas;
  Puerta soltar_lento;
  std::mutex mutex_hilos;
  std::vector<std::thread::id> hilos_comunes;
  std::thread::id hilo_lento;
  std::atomic<int> en_curso = 0;
  std::atomic<int> maximo_en_curso = 0;

  RegistroComandos registro;
  registro.registrar({"eco", {"enlace"}, [&](const ArgumentosComando& argumentos) -> RespuestaComando {
                        // Raised before the pause and lowered after it, so two overlapping `eco`
                        // calls would bring the count to 2.
                        maximo_en_curso = std::max(maximo_en_curso.load(), ++en_curso);
                        {
                          std::lock_guard bloqueo(mutex_hilos);
                          hilos_comunes.push_back(std::this_thread::get_id());
                        }
                        std::this_thread::sleep_for(1ms);  // room for another command to overlap, if one could
                        --en_curso;
                        return "\"" + argumentos.at("enlace") + "\"";
                      }});
  int lentos = 0;
  registro.registrar({"lento", {},
                      [&](const ArgumentosComando&) -> RespuestaComando {
                        hilo_lento = std::this_thread::get_id();
                        soltar_lento.esperar();
                        return "\"lento " + std::to_string(++lentos) + "\"";
                      },
                      Carril::Propio});
  Despachador despachador(std::move(registro));

  std::vector<std::string> esperadas;
  despachador.enviar("lento", "{}", anotar_en(respuestas));
  // Forty calls in turns of four: two good ones, an unknown name, a missing argument. For i = 4 to
  // 7 the answers are "4", "5", the not-found error for Eco6 and the missing `enlace` error.
  // Refused calls must keep their turn as well, without overtaking a slower `eco` sent earlier.
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
      case 1:
        despachador.enviar("eco", R"({"enlace":")" + n + "\"}", anotar_en(respuestas));
        esperadas.push_back("\"" + n + "\"");
        break;
      case 2:
        despachador.enviar("Eco" + n, "{}", anotar_en(respuestas));
        esperadas.push_back("error: Command Eco" + n + " not found");
        break;
      case 3:
        despachador.enviar("eco", "{}", anotar_en(respuestas));
        esperadas.push_back("error: invalid args `enlace` for command `eco`: missing field `enlace`");
        break;
    }
    // Queued in mid-burst on the other lane; its answer joins `esperadas` only after the gate
    // opens.
    if (i == 20) despachador.enviar("lento", "{}", anotar_en(respuestas));
  }

  // Everything on the shared lane answers while the other lane's command still waits.
  EXPECT_EQ(respuestas.esperar(esperadas.size()), esperadas);
  soltar_lento.abrir();
  esperadas.insert(esperadas.end(), {"\"lento 1\"", "\"lento 2\""});
  EXPECT_EQ(respuestas.esperar(esperadas.size()), esperadas);

  EXPECT_EQ(maximo_en_curso, 1);
  std::lock_guard bloqueo(mutex_hilos);
  ASSERT_FALSE(hilos_comunes.empty());
  // One thread serves the whole shared lane, and it is neither the test's nor the one that ran
  // `lento`.
  for (const auto hilo : hilos_comunes) EXPECT_EQ(hilo, hilos_comunes.front());
  EXPECT_NE(hilos_comunes.front(), std::this_thread::get_id());
  EXPECT_NE(hilo_lento, hilos_comunes.front());
  EXPECT_NE(hilo_lento, std::this_thread::get_id());
}

// A thrown std::exception contributes its what(), anything else thrown gets a fixed phrase, a
// reply that does not parse as JSON turns into an error, and an error the command returns passes
// unchanged. The four calls share one dispatcher, so the list also shows that the lane keeps
// serving after a throw.
TEST(Despachador, UnComandoQueFallaSinRespuestaSeContestaConSuTexto) {
  struct Caso {
    const char* nombre;
    std::function<RespuestaComando(const ArgumentosComando&)> ejecutar;
    std::string esperado;
  };
  const Caso casos[] = {
      {"lanza", [](const ArgumentosComando&) -> RespuestaComando { throw std::runtime_error("roto"); },
       "error: el comando lanza se interrumpio: roto"},
      {"lanza_otra_cosa", [](const ArgumentosComando&) -> RespuestaComando { throw 7; },
       "error: el comando lanza_otra_cosa se interrumpio: excepcion sin descripcion"},
      {"no_json", [](const ArgumentosComando&) -> RespuestaComando { return "{no es json"; },
       "error: la respuesta del comando no_json no es JSON valido"},
      {"error_propio", [](const ArgumentosComando&) -> RespuestaComando { return std::unexpected("texto tal cual"); },
       "error: texto tal cual"},
  };
  RegistroComandos registro;
  for (const Caso& caso : casos) registro.registrar({caso.nombre, {}, caso.ejecutar});
  Anotaciones respuestas;
  Despachador despachador(std::move(registro));
  std::vector<std::string> esperadas;
  for (const Caso& caso : casos) {
    despachador.enviar(caso.nombre, "{}", anotar_en(respuestas));
    esperadas.push_back(caso.esperado);
  }
  EXPECT_EQ(respuestas.esperar(esperadas.size()), esperadas);
}

TEST(Despachador, LaPreparacionDeUnComandoCorreEnSuCarrilAntesDeSuPrimeraLlamada) {
  struct Caso {
    Carril carril;
    bool falla;
  };
  // In the third case the preparation throws, yet the same two lines are expected: a failed
  // preparation does not cancel the call.
  for (const Caso caso : {Caso{Carril::Compartido, false}, Caso{Carril::Propio, false}, Caso{Carril::Propio, true}}) {
    SCOPED_TRACE(static_cast<int>(caso.carril));
    SCOPED_TRACE(caso.falla);
    Anotaciones anotaciones;
    std::thread::id hilo_preparacion;
    std::thread::id hilo_llamada;
    RegistroComandos registro;
    registro.registrar({"preparado", {},
                        [&](const ArgumentosComando&) -> RespuestaComando {
                          hilo_llamada = std::this_thread::get_id();
                          return "\"llamada\"";
                        },
                        caso.carril,
                        [&] {
                          hilo_preparacion = std::this_thread::get_id();
                          anotaciones.anotar("preparacion");
                          if (caso.falla) throw std::runtime_error("sin raices");
                        }});
    Despachador despachador(std::move(registro));
    despachador.enviar("preparado", "{}", anotar_en(anotaciones));

    // One line comes from the preparation and one from the responder; waiting for both also makes
    // the two thread ids ready to read.
    EXPECT_EQ(anotaciones.esperar(2), (std::vector<std::string>{"preparacion", "\"llamada\""}));
    EXPECT_EQ(hilo_preparacion, hilo_llamada);
    EXPECT_NE(hilo_llamada, std::this_thread::get_id());
  }
}

// Counts the calls dropped at closing: their responder goes away without being called.
class Testigo {
 public:
  explicit Testigo(std::atomic<int>& descartadas) : descartadas_(&descartadas) {}
  // Leaves the source null, so a responder that is moved along is counted once, by its last
  // holder. Declaring this constructor also removes the copy, so the responder type must accept a
  // move-only callable.
  Testigo(Testigo&& otro) noexcept : descartadas_(std::exchange(otro.descartadas_, nullptr)) {}
  ~Testigo() {
    if (descartadas_ != nullptr) ++*descartadas_;
  }
  void llamado() { descartadas_ = nullptr; }

 private:
  std::atomic<int>* descartadas_;
};

TEST(Despachador, AlCerrarSeAbandonaLoQueCorreSeDescartaLoPendienteYSoloDespuesSeSueltaElEstado) {
  Anotaciones respuestas;
  Puerta abandonado;
  Puerta empezados;
  std::atomic<int> corriendo = 0;
  std::atomic<int> terminados = 0;
  std::atomic<int> descartadas = 0;
  // What the commands share, as the program's state is: it must go only once no command runs.
  struct Estado {
    std::atomic<int>* terminados;
    std::atomic<int>* al_soltar;
    ~Estado() { *al_soltar = terminados->load(); }
  };
  // Estado's destructor stores here how many commands had finished when the last reference went:
  // -1 means not released yet, 2 is expected.
  std::atomic<int> terminados_al_soltar = -1;
  std::weak_ptr<Estado> estado_visto;
  {
    auto estado = std::make_shared<Estado>(&terminados, &terminados_al_soltar);
    estado_visto = estado;
    RegistroComandos registro;
    // Both run until the closing hook asks them to give up.
    auto hasta_abandonar = [&, estado](const ArgumentosComando&) -> RespuestaComando {
      // The second command to start opens the gate, which tells the test that both lanes are busy.
      if (++corriendo == 2) empezados.abrir();
      abandonado.esperar();
      // Keeps the commands running a little after they are asked to give up, so that a closing
      // that did not wait for them would show in the counts.
      std::this_thread::sleep_for(50ms);
      ++terminados;
      return "\"abandonado\"";
    };
    registro.registrar({"comun", {}, hasta_abandonar});
    registro.registrar({"propio", {}, hasta_abandonar, Carril::Propio});
    // Without this hook both commands would stay at their gate and the closing could not finish.
    registro.al_cerrar([&] { abandonado.abrir(); });
    Despachador despachador(std::move(registro));
    // Drops the test's own reference; the ones left are held by the command lambda and its copies.
    estado.reset();

    despachador.enviar("comun", "{}", anotar_en(respuestas));
    despachador.enviar("propio", "{}", anotar_en(respuestas));
    // One call waits behind each running command, and the unknown name is queued as well instead
    // of being refused on sending, so three responders must go unused.
    for (const char* nombre : {"comun", "propio", "desconocido"}) {
      despachador.enviar(nombre, "{}", [&respuestas, testigo = Testigo(descartadas)](RespuestaComando r) mutable {
        testigo.llamado();
        respuestas.anotar(como_texto(r));
      });
    }
    // Past this point the end of the block closes a dispatcher with two calls running and three
    // pending.
    empezados.esperar();
  }
  // Abandoned calls still answer. Both texts are equal, so it does not matter which lane ends
  // first.
  EXPECT_EQ(respuestas.esperar(2), (std::vector<std::string>{"\"abandonado\"", "\"abandonado\""}));
  EXPECT_EQ(descartadas, 3);
  EXPECT_TRUE(estado_visto.expired());
  EXPECT_EQ(terminados_al_soltar, 2);
}

// However the program ends, the ending work runs once, where the commands run, after the call that was
// running and instead of those still waiting: a core started on that thread is still there to stop, and
// the system's settings are changed from one thread only.
TEST(Despachador, AlTerminarElTrabajoFinalCorreUnaVezEnElCarrilComunTrasLoQueCorria) {
  Anotaciones anotaciones;
  Puerta soltar;
  Puerta empezado;
  std::atomic<int> descartadas = 0;
  std::thread::id hilo_comun;
  std::thread::id hilo_final;
  RegistroComandos registro;
  registro.registrar({"lento", {}, [&](const ArgumentosComando&) -> RespuestaComando {
                        hilo_comun = std::this_thread::get_id();
                        // Once this opens, the lane is occupied, so the second `lento` is still
                        // waiting when the end begins.
                        empezado.abrir();
                        soltar.esperar();
                        return "\"lento\"";
                      }});
  registro.al_cerrar([&] { anotaciones.anotar("abandonar"); });
  registro.al_terminar([&] {
    hilo_final = std::this_thread::get_id();
    anotaciones.anotar("terminar");
  });
  Despachador despachador(std::move(registro));
  despachador.enviar("lento", "{}", anotar_en(anotaciones));
  despachador.enviar("lento", "{}", [&, testigo = Testigo(descartadas)](RespuestaComando) mutable { testigo.llamado(); });
  empezado.esperar();

  // The running call is let go only once the commands were asked to give up.
  std::thread soltador([&] {
    // A separate thread opens the gate because the test's own is inside terminar(). If "abandonar"
    // were not noted, this wait would give up after ten seconds and open it anyway, so the order
    // check fails instead of the test hanging.
    anotaciones.esperar(1);
    soltar.abrir();
  });
  despachador.terminar();
  soltador.join();
  // Must not repeat the ending work, which would add a second "terminar" to the list.
  despachador.terminar();
  // Sent after the end, it is dropped unanswered like the one left in the queue: together they
  // make the 2 in `descartadas`.
  despachador.enviar("lento", "{}", [&, testigo = Testigo(descartadas)](RespuestaComando) mutable { testigo.llamado(); });

  EXPECT_EQ(anotaciones.esperar(3), (std::vector<std::string>{"abandonar", "\"lento\"", "terminar"}));
  EXPECT_EQ(descartadas, 2);
  EXPECT_EQ(hilo_final, hilo_comun);
}

}  // namespace
}  // namespace sendal::shell
