#include "foundation/util/SettingsStore.h"

#include <mutex>

namespace zyl {

namespace {
std::mutex storeMutex;
std::shared_ptr<ISettingsStore> storeSlot;
}  // namespace

TIniSettingsStore::TIniSettingsStore(const std::string& fileName) : ini_(fileName) {}

int TIniSettingsStore::ReadInteger(const std::string& section, const std::string& name, int defaultValue) const {
  return ini_.ReadInteger(section, name, defaultValue);
}

std::string TIniSettingsStore::ReadString(const std::string& section, const std::string& name,
                                          const std::string& defaultValue) const {
  return ini_.ReadString(section, name, defaultValue);
}

void SetSettingsStore(std::shared_ptr<ISettingsStore> store) {
  std::lock_guard lock(storeMutex);
  storeSlot = std::move(store);
}

std::shared_ptr<ISettingsStore> SettingsStore() {
  std::lock_guard lock(storeMutex);
  return storeSlot;
}

int ReadSettingInteger(const std::string& section, const std::string& name, int defaultValue) {
  auto store = SettingsStore();
  return ReadSettingInteger(store.get(), section, name, defaultValue);
}

std::string ReadSettingText(const std::string& section, const std::string& name, const std::string& defaultValue) {
  auto store = SettingsStore();
  return ReadSettingText(store.get(), section, name, defaultValue);
}

}  // namespace zyl
