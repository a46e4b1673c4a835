#pragma once

// The workstation's settings: one process-wide store (an INI file in the server, a fake in tests) that
// every part reads instead of a registry or settings file of its own. Nothing is installed by default;
// reading then answers the default.

#include "foundation/util/IniFile.h"

#include <memory>
#include <string>

namespace zyl {

class ISettingsStore {
public:
  virtual ~ISettingsStore() = default;
  virtual int ReadInteger(const std::string& section, const std::string& name, int defaultValue) const = 0;
  virtual std::string ReadString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) const = 0;
};

// A store over an INI file read once: its sections are the store's ("Pix", "SNGPC", "WhatsApp"...).
class TIniSettingsStore : public ISettingsStore {
public:
  explicit TIniSettingsStore(const std::string& fileName);

  const std::string& FileName() const { return ini_.FileName(); }
  int ReadInteger(const std::string& section, const std::string& name, int defaultValue) const override;
  std::string ReadString(const std::string& section, const std::string& name,
                         const std::string& defaultValue) const override;

private:
  TIniFile ini_;
};

// Installs the process-wide store (nullptr removes it).
void SetSettingsStore(std::shared_ptr<ISettingsStore> store);
// The installed store, or null.
std::shared_ptr<ISettingsStore> SettingsStore();

// Forward to the store; without a store the default is the answer.
inline int ReadSettingInteger(const ISettingsStore* store, const std::string& section, const std::string& name,
                              int defaultValue) {
  return store ? store->ReadInteger(section, name, defaultValue) : defaultValue;
}
inline std::string ReadSettingText(const ISettingsStore* store, const std::string& section, const std::string& name,
                                   const std::string& defaultValue) {
  return store ? store->ReadString(section, name, defaultValue) : defaultValue;
}
// The same over the process-wide store.
int ReadSettingInteger(const std::string& section, const std::string& name, int defaultValue);
std::string ReadSettingText(const std::string& section, const std::string& name, const std::string& defaultValue);

}  // namespace zyl
