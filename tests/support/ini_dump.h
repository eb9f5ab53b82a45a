#pragma once
// What SimpleIni files under one section of a loaded PCSX2.ini: every key and
// value in load order, so that two reads of one file can be compared.

#include <algorithm>
#include <string>
#include <vector>

#include "runner/pcsx2_ini.h"

inline std::string ini_section_dump(const Pcsx2Ini& ini, const char* section) {
    CSimpleIniA::TNamesDepend keys;
    ini.ini.GetAllKeys(section, keys);
    struct Entry {
        int order;
        std::string line;
    };
    std::vector<Entry> entries;
    for (const auto& key : keys) {
        CSimpleIniA::TNamesDepend values;
        ini.ini.GetAllValues(section, key.pItem, values);
        for (const auto& value : values) entries.push_back({value.nOrder, std::string(key.pItem) + "=" + value.pItem});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::string dump;
    for (const Entry& entry : entries) dump += entry.line + ";";
    return dump;
}
