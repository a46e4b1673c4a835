#pragma once

// Reading settings through whatever store a settings object carries (an INI file, a table).

#include <string>

namespace zyl {

class ISettingsStore {
public:
  virtual ~ISettingsStore() = default;
  virtual int ReadInteger(const std::string& section, const std::string& name, int defaultValue) const = 0;
  virtual std::string ReadString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) const = 0;
};

// Forward to the store; without a store the default is the answer.
inline int ReadSettingInteger(const ISettingsStore* store, const std::string& section, const std::string& name,
                              int defaultValue) {
  return store ? store->ReadInteger(section, name, defaultValue) : defaultValue;
}
inline std::string ReadSettingText(const ISettingsStore* store, const std::string& section, const std::string& name,
                                   const std::string& defaultValue) {
  return store ? store->ReadString(section, name, defaultValue) : defaultValue;
}

}  // namespace zyl
