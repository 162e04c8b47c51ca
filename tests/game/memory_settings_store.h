#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "game/settings.h"

namespace mosvik::test {

// A settings key in memory: DWORD and string values kept apart, every read logged by name, and a
// switch that makes the key impossible to open.
class MemorySettingsStore : public SettingsStore {
  public:
    using Value = std::variant<std::uint32_t, std::string>;

    bool Open() override { return Openable; }
    Read<std::uint32_t> ReadDWord(std::string_view name) override {
        ReadLog.emplace_back(name);
        auto it = Values.find(std::string(name));
        if (it == Values.end()) return {Status::Missing, 0};
        if (auto* n = std::get_if<std::uint32_t>(&it->second)) return {Status::Ok, *n};
        return {Status::WrongType, 0};
    }
    Read<std::string> ReadString(std::string_view name) override {
        ReadLog.emplace_back(name);
        auto it = Values.find(std::string(name));
        if (it == Values.end()) return {Status::Missing, {}};
        if (auto* s = std::get_if<std::string>(&it->second)) return {Status::Ok, *s};
        return {Status::WrongType, {}};
    }
    void WriteDWord(std::string_view name, std::uint32_t value) override {
        Values[std::string(name)] = value;
    }
    void WriteString(std::string_view name, std::string_view value) override {
        Values[std::string(name)] = std::string(value);
    }

    bool Openable = true;
    std::map<std::string, Value> Values;
    std::vector<std::string> ReadLog;
};

} // namespace mosvik::test
