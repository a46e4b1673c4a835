#pragma once

// A process-wide slot for a notification sink (title, text, how long it shows and its kind). Nothing is
// installed by default; notifying then does nothing.

#include <memory>
#include <string>

namespace zyl {

class INotifier {
public:
  virtual ~INotifier() = default;
  virtual void Notificar(const std::string& /*titulo*/, const std::string& /*texto*/) {}
  // A sink that honours the time (ms, 0: its own) and kind overrides this one; by default they are dropped.
  virtual void Notificar(const std::string& titulo, const std::string& texto, int /*tempoMs*/, int /*tipo*/) {
    Notificar(titulo, texto);
  }
};

// Installs the sink (nullptr releases it).
void SetNotifier(std::shared_ptr<INotifier> notifier);
std::shared_ptr<INotifier> Notifier();
// Passes the notification to the installed sink, if any.
void Notificar(const std::string& titulo, const std::string& texto, int tempoMs = 0, int tipo = 0);

}  // namespace zyl
