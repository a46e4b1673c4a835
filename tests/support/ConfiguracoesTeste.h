#pragma once

// Workstation settings for a test: a store held in memory, and a guard that installs a store as the
// process's for its life and puts the previous one back.

#include "foundation/util/SettingsStore.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace mardo::test {

class TConfiguracoesTeste : public zyl::ISettingsStore {
public:
  // Sets a value (sections and names as given: tests write them as the code reads them).
  void Definir(const std::string& section, const std::string& name, const std::string& value) {
    values_[{section, name}] = value;
  }
  int ReadInteger(const std::string& section, const std::string& name, int defaultValue) const override {
    auto it = values_.find({section, name});
    if (it == values_.end()) return defaultValue;
    try {
      return std::stoi(it->second);
    } catch (const std::exception&) {
      return defaultValue;
    }
  }
  std::string ReadString(const std::string& section, const std::string& name,
                         const std::string& defaultValue) const override {
    auto it = values_.find({section, name});
    return it == values_.end() ? defaultValue : it->second;
  }

private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

class TGuardaConfiguracoes {
public:
  explicit TGuardaConfiguracoes(std::shared_ptr<zyl::ISettingsStore> store) : previous_(zyl::SettingsStore()) {
    zyl::SetSettingsStore(std::move(store));
  }
  ~TGuardaConfiguracoes() { zyl::SetSettingsStore(previous_); }
  TGuardaConfiguracoes(const TGuardaConfiguracoes&) = delete;
  TGuardaConfiguracoes& operator=(const TGuardaConfiguracoes&) = delete;

private:
  std::shared_ptr<zyl::ISettingsStore> previous_;
};

}  // namespace mardo::test
