#pragma once

// A process-wide slot for a notification sink (title and text). Nothing is installed by default;
// notifying then does nothing.

#include <memory>
#include <string>

namespace zyl {

class INotifier {
public:
  virtual ~INotifier() = default;
  virtual void Notificar(const std::string& titulo, const std::string& texto) = 0;
};

// Installs the sink (nullptr releases it).
void SetNotifier(std::shared_ptr<INotifier> notifier);
std::shared_ptr<INotifier> Notifier();
// Passes the notification to the installed sink, if any.
void Notificar(const std::string& titulo, const std::string& texto);

}  // namespace zyl
